// Compiled against each engine library by the build checks: it must fail there, since
// an engine links Qt Core only, and compile against the UI kit.
#include <QWidget>

int kvWidgetProbe() {
    return sizeof(QWidget) > 0 ? 1 : 0;
}
