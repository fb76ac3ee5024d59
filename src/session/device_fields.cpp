#include "session/device_fields.h"

#include <cmath>

namespace tavrin {

QString DiscountRule::label() const {
  QString pct;
  if (std::isfinite(percent) && percent == std::floor(percent) && std::fabs(percent) < 1e15)
    pct = QString::number(static_cast<qint64>(percent));
  else
    pct = jr::floatText(percent);
  QString what;
  if (categories.isEmpty())
    what = QStringLiteral("everything");
  else
    what = scope.isEmpty() ? categories.join(QStringLiteral(", ")) : scope;
  return name + QStringLiteral(" · ") + pct + QStringLiteral("% off ") + what;
}

Json SignageSlide::toJson() const {
  Json j = Json::object();
  j["kind"] = jr::ss(kind);
  if (kind == QLatin1String("item"))
    j["itemId"] = jr::ss(itemId);
  else
    j["url"] = jr::ss(url);
  if (seconds) j["seconds"] = *seconds;
  return j;
}

}  // namespace tavrin
