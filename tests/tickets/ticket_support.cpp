/*
 * Turns JSON text and fixture files into input for the ticket tests and reads the line texts back
 * from a finished receipt.
 */
#include "ticket_support.h"

#include <QFile>

namespace tavrin::test {

Order orderOf(const char* json) { return orderOf(Json::parse(json)); }

Order orderOf(const Json& json) { return Order::fromJson(json); }

Json fixtureJson(const QString& name) {
  QFile f(QStringLiteral(TAVRIN_TICKETS_FIXTURE_DIR "/") + name + QStringLiteral(".json"));
  // Stops here with the fixture's name, before the parser would fail on empty text.
  if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("no fixture " + name.toStdString());
  return Json::parse(f.readAll().toStdString());
}

std::vector<QString> textsOf(const Receipt& receipt) {
  std::vector<QString> out;
  out.reserve(receipt.lines().size());
  for (const ReceiptLine& line : receipt.lines()) out.push_back(line.text);
  return out;
}

}  // namespace tavrin::test
