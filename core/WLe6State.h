#pragma once
// The state of the type 6/11 panel form that does not belong to any widget. It keeps everything
// the type 10/15 form's state keeps (what loading decided about the controls, the flags of the
// loaded panel) and adds the few facts of its own.

#include "core/WLe10State.h"

struct WLe6State : WLe10State {
    // The panel's model class: 1 with feature 3, else 3 with feature 4, else 2 with feature 1, else 0.
    int modelClass = 0;
    // The SSL/port reminder was shown during the current visit of the SSL or port box.
    bool sslReminderShown = false;
    // The session's flag that the panel (or file, or template) is a CP-01 panel: switches on the
    // CP-01 rules. Set by the caller before loading.
    bool CP01Panel = false;
};
