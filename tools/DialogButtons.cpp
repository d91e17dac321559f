/*
 * Creates named push buttons in a button box. The OK and Cancel helpers differ only in text and
 * role, and the box places buttons by their role.
 */
#include "tools/DialogButtons.h"

#include "core/MessageTexts.h"

#include <QPushButton>

QPushButton* AddButton(QDialogButtonBox* box, const QString& text, QDialogButtonBox::ButtonRole role, const char* name)
{
    QPushButton* button = box->addButton(text, role);
    // Gives code elsewhere a name to find and relabel the button by.
    button->setObjectName(QLatin1String(name));
    return button;
}

QPushButton* AddOkButton(QDialogButtonBox* box, const char* name)
{
    return AddButton(box, MessageText(43), QDialogButtonBox::AcceptRole, name);
}

QPushButton* AddCancelButton(QDialogButtonBox* box, const char* name)
{
    return AddButton(box, MessageText(44), QDialogButtonBox::RejectRole, name);
}
