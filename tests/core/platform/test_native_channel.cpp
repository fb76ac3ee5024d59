// Native channels in both directions: calls from the program to native code (`invoke`) and calls that native code
// delivers to the program (`deliver`), each with its own handler, the missing-handler answer and thrown errors.
#include "core/platform/native_channel.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace tavrin;

namespace {

const QString kChannel = QStringLiteral("test/both-ways");

class NativeChannelTest : public ::testing::Test {
 protected:
  NativeChannels channels;
};

TEST_F(NativeChannelTest, IncomingCallsReachOnlyTheIncomingHandler) {
  EXPECT_EQ(channels.deliver(kChannel, QStringLiteral("callback")).kind, MethodResult::Kind::MissingHandler);

  // A handler for calls to native code does not answer calls from it.
  channels.setHandler(kChannel, [](const QString&, const QVariant&) { return MethodResult::success(1); });
  EXPECT_EQ(channels.deliver(kChannel, QStringLiteral("callback")).kind, MethodResult::Kind::MissingHandler);

  QString gotMethod;
  QVariant gotArgument;
  channels.setIncomingHandler(kChannel, [&](const QString& method, const QVariant& argument) {
    gotMethod = method;
    gotArgument = argument;
    return MethodResult::success(QStringLiteral("seen"));
  });
  const MethodResult r = channels.deliver(kChannel, QStringLiteral("callback"), QVariantMap{{"guid", "a1"}});
  EXPECT_EQ(r.kind, MethodResult::Kind::Success);
  EXPECT_EQ(r.value, QVariant(QStringLiteral("seen")));
  EXPECT_EQ(gotMethod, QStringLiteral("callback"));
  EXPECT_EQ(gotArgument, QVariant(QVariantMap{{"guid", "a1"}}));
  EXPECT_EQ(channels.deliver(QStringLiteral("test/other"), QStringLiteral("callback")).kind,
            MethodResult::Kind::MissingHandler);

  // ... and the outgoing handler still answers the program's own calls.
  EXPECT_EQ(NativeChannel(channels, kChannel).invoke(QStringLiteral("x")).value, QVariant(1));

  // An empty handler counts as none.
  channels.setIncomingHandler(kChannel, {});
  EXPECT_EQ(channels.deliver(kChannel, QStringLiteral("callback")).kind, MethodResult::Kind::MissingHandler);
}

TEST_F(NativeChannelTest, AHandlerThatThrowsAnswersAnErrorInEitherDirection) {
  struct Case {
    const char* name;
    ChannelHandler handler;
    const char* message;
  };
  const Case cases[] = {
      {"standard exception", [](const QString&, const QVariant&) -> MethodResult { throw std::runtime_error("bad data"); },
       "bad data"},
      {"anything else", [](const QString&, const QVariant&) -> MethodResult { throw 42; }, "unknown error"},
  };
  for (const Case& c : cases) {
    channels.setHandler(kChannel, c.handler);
    channels.setIncomingHandler(kChannel, c.handler);
    for (const MethodResult& r :
         {NativeChannel(channels, kChannel).invoke(QStringLiteral("m")), channels.deliver(kChannel, QStringLiteral("m"))}) {
      EXPECT_EQ(r.kind, MethodResult::Kind::Error) << c.name;
      EXPECT_EQ(r.code, QStringLiteral("exception")) << c.name;
      EXPECT_EQ(r.message, QString::fromUtf8(c.message)) << c.name;
    }
  }
}

TEST_F(NativeChannelTest, EachRegistryHasItsOwnHandlers) {
  channels.setHandler(kChannel, [](const QString&, const QVariant&) { return MethodResult::success(1); });
  const NativeChannels other;
  EXPECT_EQ(NativeChannel(other, kChannel).invoke(QStringLiteral("x")).kind, MethodResult::Kind::MissingHandler);
  EXPECT_TRUE(channels.hasHandler(kChannel));
  channels.clearHandler(kChannel);
  EXPECT_EQ(NativeChannel(channels, kChannel).invoke(QStringLiteral("x")).kind, MethodResult::Kind::MissingHandler);
}

}  // namespace
