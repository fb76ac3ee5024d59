// How screens find the application's services: a test's engine gets a set of its own, the application's engine
// stops with the reason when nothing was attached to it, and a question a screen asked that fails is told in the
// device log.
#include "core/platform/dev_log.h"
#include "ui/qml_answer.h"
#include "ui/qml_services.h"
#include "ui/shared_elements.h"

#include "support/test_env.h"

#include <QJSValue>
#include <QQmlEngine>
#include <gtest/gtest.h>

#include <stdexcept>

using namespace tavrin;

namespace {

QCoro::Task<QVariant> failing() {
  throw std::runtime_error("the printer list could not be read");
  co_return QVariant();
}

}  // namespace

TEST(QmlServices, ATestsEngineGetsServicesOfItsOwn) {
  QQmlEngine engine;
  SharedElements& first = qml_services::elementsOf(engine);
  EXPECT_EQ(&qml_services::elementsOf(engine), &first);
}

TEST(QmlServicesDeathTest, TheApplicationsEngineWithoutServicesStopsWithTheReason) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        QQmlEngine engine;
        qml_services::requireServices(engine);
        qml_services::elementsOf(engine);
      },
      "before they were attached");
}

TEST(QmlServices, AQuestionThatFailsAnswersNothingAndIsLogged) {
  QQmlEngine engine;
  DevLog& log = qml_services::elementsOf(engine).log();
  QmlAnswer* answer = QmlAnswer::of(&engine, failing());
  QJSValue callback = engine.evaluate(QStringLiteral("(function (v) { return v; })"));
  answer->then(callback);
  ASSERT_TRUE(test::waitUntil([&] {
    for (const auto& line : log.lines())
      if (line.message == "a screen's question failed") return true;
    return false;
  }));
  for (const auto& line : log.lines())
    if (line.message == "a screen's question failed")
      EXPECT_EQ(line.detail, QStringLiteral("the printer list could not be read"));
}
