#pragma once
// Picture addresses and dialog widths that every role's screens share: the resize parameters of the menu
// pictures' resizing service, the hub server's copy of a menu picture while the device reads from the hub, and
// the width rule for dialogs.

#include <QString>
#include <optional>

namespace tavrin::pictures {

// The hub server as the device sees it at this moment.
struct HubServer {
  bool live = false;  // the device's reads go to the hub server now
  QString host;       // empty when none is known
  int port = 8790;
};

// The address of a menu picture on the hub server while the device reads from it: a cloud address whose path ends
// with "/api/menu/img" and whose "p" begins with "/tavrin/menu/" becomes the same path and "p" on the hub server
// over plain HTTP. Anything else is returned unchanged.
QString localImage(const QString& url, const HubServer& hub);

// The address to load a menu picture at a size: `localImage` first; then, on the resizing service (its domain in
// the text; an empty domain recognises nothing), "width", "height" (the width when none) and the fixed crop and
// format parameters are appended.
QString sizedImage(const QString& url, int width, std::optional<int> height, const QString& resizeDomain,
                   const HubServer& hub);

// The width of a dialog: `wanted`, but at most the screen's width less 88.
double dialogWidth(double screenWidth, double wanted);

}  // namespace tavrin::pictures
