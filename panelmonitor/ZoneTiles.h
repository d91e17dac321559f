#pragma once
// The zones as a grid of coloured tiles beside the monitor's zone grid: one tile per zone,
// coloured by its state (normal, open, bypassed, trouble), named for screen readers, and
// checkable by mouse or keyboard (Space) to mark the zone, in step with the zone grid's marks.

#include <QList>
#include <QString>
#include <QWidget>

class QToolButton;
class QGridLayout;

enum class TZoneTileState { Normal, Open, Bypassed, Trouble };

struct TZoneTile {
    int zone = 0;
    QString name;
    TZoneTileState state = TZoneTileState::Normal;
    bool marked = false;
};

// The state's word as the zone grid shows it ("Normal", "Open", "Bypassed", "Trouble").
QString ZoneTileStateText(TZoneTileState state);

class TZoneTiles : public QWidget {
    Q_OBJECT
public:
    explicit TZoneTiles(QWidget* parent = nullptr);

    // Sets every tile; tiles are made or removed as the zone count changes, and only the tiles
    // whose look changed are touched.
    void SetTiles(const QList<TZoneTile>& tiles);
    QToolButton* Tile(int zone) const;
    int Count() const { return int(m_buttons.size()); }

signals:
    // The user toggled the mark of a zone on its tile.
    void MarkToggled(int zone);

protected:
    void changeEvent(QEvent* event) override;

private:
    // The nearest control before this strip in the tab chain that Tab stops at.
    QWidget* stopBefore() const;
    void applyLook(QToolButton* button, const TZoneTile& tile);
    // The width that holds every text a tile of `zones` can show, marked (bold) included.
    int tileWidth(int zones);
    void fitTiles();
    QGridLayout* m_layout;
    QList<QToolButton*> m_buttons;
    QList<TZoneTile> m_tiles;
};
