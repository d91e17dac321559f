#include "panelmonitor/ZoneTiles.h"

#include <QEvent>
#include <QGridLayout>
#include <QToolButton>

namespace {

constexpr int kColumns = 8;

// Colours that read on light and dark palettes alike: each tile brings its own background and a
// text colour of high contrast to it.
struct TileColours {
    const char* background;
    const char* text;
};

TileColours coloursOf(TZoneTileState state)
{
    switch (state) {
    case TZoneTileState::Normal: return {"#2e7d32", "#ffffff"};
    case TZoneTileState::Open: return {"#f9a825", "#000000"};
    case TZoneTileState::Bypassed: return {"#455a64", "#ffffff"};
    case TZoneTileState::Trouble: return {"#c62828", "#ffffff"};
    }
    return {"#2e7d32", "#ffffff"};
}

} // namespace

QString ZoneTileStateText(TZoneTileState state)
{
    switch (state) {
    case TZoneTileState::Normal: return QStringLiteral("Normal");
    case TZoneTileState::Open: return QStringLiteral("Open");
    case TZoneTileState::Bypassed: return QStringLiteral("Bypassed");
    case TZoneTileState::Trouble: return QStringLiteral("Trouble");
    }
    return {};
}

TZoneTiles::TZoneTiles(QWidget* parent) : QWidget(parent), m_layout(new QGridLayout(this))
{
    setObjectName(QStringLiteral("ZoneTiles"));
    setAccessibleName(QStringLiteral("Zone tiles"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(3);
}

QToolButton* TZoneTiles::Tile(int zone) const { return zone >= 1 && zone <= m_buttons.size() ? m_buttons[zone - 1] : nullptr; }

void TZoneTiles::SetTiles(const QList<TZoneTile>& tiles)
{
    const qsizetype before = m_buttons.size();
    while (m_buttons.size() > tiles.size()) {
        delete m_buttons.takeLast();
        m_tiles.removeLast();
    }
    while (m_buttons.size() < tiles.size()) {
        const int zone = int(m_buttons.size()) + 1;
        auto* button = new QToolButton(this);
        button->setObjectName(QStringLiteral("ZoneTile%1").arg(zone));
        button->setCheckable(true);
        button->setFocusPolicy(Qt::StrongFocus);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        // Every tile is as wide as the widest text a tile can show: a tile that turns bold,
        // Bypassed or marked neither widens the window nor its column.
        button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        connect(button, &QToolButton::clicked, this, [this, zone] { emit MarkToggled(zone); });
        m_layout->addWidget(button, (zone - 1) / kColumns, (zone - 1) % kColumns);
        // A tile made after the window's other controls would come last in the tab chain: it
        // goes where it shows, after the tile before it (the first one after the control before
        // this strip).
        if (QWidget* before = m_buttons.isEmpty() ? stopBefore() : m_buttons.back()) QWidget::setTabOrder(before, button);
        m_buttons << button;
        m_tiles << TZoneTile{zone, {}, TZoneTileState::Normal, false};
        applyLook(button, m_tiles.back());
        button->show();  // tiles made while the window is shown are not shown with it
    }
    if (m_buttons.size() != before) fitTiles();
    for (int i = 0; i < tiles.size(); ++i) {
        const TZoneTile& tile = tiles[i];
        const TZoneTile& was = m_tiles[i];
        if (tile.name == was.name && tile.state == was.state && tile.marked == was.marked && !m_buttons[i]->text().isEmpty())
            continue;
        m_tiles[i] = tile;
        applyLook(m_buttons[i], tile);
    }
}

QWidget* TZoneTiles::stopBefore() const
{
    for (QWidget* w = previousInFocusChain(); w && w != this; w = w->previousInFocusChain())
        if ((w->focusPolicy() & Qt::TabFocus) && !isAncestorOf(w)) return w;
    return nullptr;
}

void TZoneTiles::applyLook(QToolButton* button, const TZoneTile& tile)
{
    const TileColours colours = coloursOf(tile.state);
    const QString name = tile.name.trimmed();
    const QString state = ZoneTileStateText(tile.state);
    button->setText(QStringLiteral("%1%2\n%3").arg(tile.marked ? QStringLiteral("\u2713 ") : QString()).arg(tile.zone).arg(state));
    button->setChecked(tile.marked);
    const QString title = name.isEmpty() ? QStringLiteral("Zone %1").arg(tile.zone) : QStringLiteral("Zone %1 %2").arg(tile.zone).arg(name);
    button->setToolTip(title + QStringLiteral(": ") + state + (tile.marked ? QStringLiteral(", marked") : QString()));
    button->setAccessibleName(title);
    button->setAccessibleDescription(state + (tile.marked ? QStringLiteral(", marked for changing") : QString()));
    button->setStyleSheet(QStringLiteral("QToolButton { background: %1; color: %2; border: %3px solid %4; border-radius: 3px; "
                                         "padding: 2px; font-weight: %5; }"
                                         "QToolButton:focus { border: 3px dashed palette(highlight); }")
                              .arg(QLatin1String(colours.background), QLatin1String(colours.text))
                              .arg(tile.marked ? 3 : 1)
                              .arg(tile.marked ? QStringLiteral("palette(highlight)") : QStringLiteral("#00000040"))
                              .arg(tile.marked ? QStringLiteral("bold") : QStringLiteral("normal")));
}

void TZoneTiles::fitTiles()
{
    const QSize least(tileWidth(Count()), fontMetrics().height() * 2 + 10);
    for (QToolButton* button : m_buttons) button->setMinimumSize(least);
}

int TZoneTiles::tileWidth(int zones)
{
    // Measured on a tile of the highest zone number in every look it can take.
    QToolButton probe;
    probe.setFont(font());
    probe.setToolButtonStyle(Qt::ToolButtonTextOnly);
    int widest = 0;
    for (const TZoneTileState state : {TZoneTileState::Normal, TZoneTileState::Open, TZoneTileState::Bypassed, TZoneTileState::Trouble})
        for (const bool marked : {false, true}) {
            applyLook(&probe, TZoneTile{std::max(zones, 1), {}, state, marked});
            widest = std::max(widest, probe.sizeHint().width());
        }
    return widest;
}

void TZoneTiles::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) fitTiles();
}
