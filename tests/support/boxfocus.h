#pragma once

#include <QTest>
#include <QWidget>

#include "widgets/msgbox.h"

namespace tessor::test {

// While a scripted box is up, the focus goes to a window of its own, as it goes to a
// real box: what an editor does when it loses the focus to its own refusal shows.
class BoxesTakeFocus {
public:
    explicit BoxesTakeFocus(msg::Script& script) {
        standIn_.resize(80, 40);
        standIn_.show();
        script.whileShown([this] {
            standIn_.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&standIn_));
        });
    }

private:
    QWidget standIn_;
};

}  // namespace tessor::test
