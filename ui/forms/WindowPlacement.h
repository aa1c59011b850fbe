#pragma once

#include <climits>

class QLabel;
class QWidget;

// Places a window of its own (a dialog, a small tool window) centred over the widget it belongs
// to, as the desktop places a dialog over its parent: over `over`, else over the window's
// parent, else over the program's main window or the active window. Its title bar stays on the
// screen. A child form inside the main window's work area is measured where it shows on the
// screen. A window not sized yet takes the size of its layout first.
void CentreWindowOver(QWidget *window, const QWidget *over = nullptr);

// Places the label of a field that stands at `fieldTop` (21 pixels high) in a dialog built
// without a layout: at `left`, as designed at least `width` x 13 pixels, and as wide (up to
// `maxWidth`) and high as its text needs, centred on the field's row. The label's width.
int PlaceFieldLabel(QLabel *label, int left, int fieldTop, int width, int maxWidth = INT_MAX);
