// How screens find the application's services: a test's engine gets a set of its own, the application's engine
// stops with the reason when nothing was attached to it, and a question a screen asked that fails is told in the
// device log (one whose owner went answers undefined and is no failure).
#include "core/platform/dev_log.h"
#include "core/platform/task_scope.h"
#include "ui/qml_answer.h"
#include "ui/qml_services.h"
#include "ui/shared_elements.h"

#include "support/test_env.h"

#include <QJSValue>
#include <QQmlEngine>
#include <QCoro/QCoroTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <stdexcept>

using namespace tavrin;

namespace {

QCoro::Task<QVariant> failing() {
  throw std::runtime_error("the printer list could not be read");
  co_return QVariant();
}

// An object a screen asks, whose answer comes after a turn of the event loop.
class Asked {
 public:
  QCoro::Task<QVariant> answer() {
    co_await scope_(QCoro::sleepFor(std::chrono::milliseconds(1)));
    co_return QVariant(7);
  }

 private:
  TaskScope scope_;
};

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
  for (const auto& line : log.lines()) {
    if (line.message == "a screen's question failed") {
      EXPECT_EQ(line.detail, QStringLiteral("the printer list could not be read"));
    }
  }
}

TEST(QmlServices, AQuestionWhoseOwnerWentAnswersUndefinedAndIsNotToldAsAFailure) {
  QQmlEngine engine;
  DevLog& log = qml_services::elementsOf(engine).log();
  engine.globalObject().setProperty(QStringLiteral("got"), QStringLiteral("nothing yet"));
  QJSValue callback =
      engine.evaluate(QStringLiteral("(function (v) { got = v === undefined ? 'undefined' : String(v); })"));
  for (const bool ownerGoes : {false, true}) {
    SCOPED_TRACE(ownerGoes ? "the owner goes" : "the owner stays");
    auto asked = std::make_unique<Asked>();
    QmlAnswer* answer = QmlAnswer::of(&engine, asked->answer());
    answer->then(callback);
    if (ownerGoes) asked.reset();
    const QString expected = ownerGoes ? QStringLiteral("undefined") : QStringLiteral("7");
    ASSERT_TRUE(test::waitUntil([&] { return engine.globalObject().property(QStringLiteral("got")).toString() == expected; }));
  }
  for (const auto& line : log.lines()) EXPECT_NE(line.message, QStringLiteral("a screen's question failed"));
}
