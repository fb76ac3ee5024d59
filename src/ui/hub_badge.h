#pragma once
// The hub status badge's rules: which of its three forms it shows, the colour its hub symbol cycles through, and
// the outline of that symbol.

#include <QColor>
#include <QList>
#include <QPointF>
#include <QString>

namespace tavrin::hub_badge {

enum class Form { alarm, local, cloud };

struct Look {
  Form form = Form::cloud;
  // The alarm's words ("NO HUB", "NOT SENDING · 3 waiting"); empty for the other forms.
  QString alarmText;
};

// `connected`: the table store's hub link is up (false without a table store); `waiting`: orders and rounds held
// for the hub (0 without one); `lanOnly`: the device must keep its orders on the shop's network.
Look lookOf(bool connected, int waiting, bool lanOnly);

// The symbol's colour at animation value v (0 to 1): red towards white, white towards green, green back to red.
QColor cycleColour(double v);

// The symbol's 21 rays as one closed outline on a square of side w (the first ray points straight up), each ray a
// triangle from two base corners at 0.28 w to its tip at 0.5 w; the centre disc (0.24 w) is drawn apart.
QList<QPointF> starOutline(double w);

}  // namespace tavrin::hub_badge
