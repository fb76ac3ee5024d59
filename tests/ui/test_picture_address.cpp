// Picture addresses and the dialog width rule.
#include "ui/picture_address.h"

#include <gtest/gtest.h>

using namespace tavrin;
using namespace tavrin::pictures;

namespace {
const QString kDomain = QStringLiteral("img.tavrin.app");
const HubServer kNoHub;
// Live flag, host and port, in that order; the hub cases below vary these fields one at a time.
const HubServer kHub{true, QStringLiteral("10.0.0.5"), 8790};
}  // namespace

// A window with room gives the wanted width. In a 560 wide window the dialog gets 472, which
// leaves 88 around it.
TEST(PictureAddressTest, DialogWidth) {
  EXPECT_EQ(dialogWidth(1280, 520), 520);
  EXPECT_EQ(dialogWidth(560, 520), 472);
}

// Without a height the width is used for both sides, giving 240 by 240. Parameters are joined with
// "&" when the address already has a query, as with "?v=2", and with "?" otherwise. Other hosts
// and an empty address come back unchanged.
TEST(PictureAddressTest, SizedImage) {
  struct Case {
    QString url;
    int w;
    std::optional<int> h;
    QString want;
  } cases[] = {
      {"https://img.tavrin.app/a.jpg", 240, std::nullopt,
       "https://img.tavrin.app/a.jpg?width=240&height=240&fit=crop&format=webp&auto=webp"},
      {"https://img.tavrin.app/a.jpg?v=2", 720, 480,
       "https://img.tavrin.app/a.jpg?v=2&width=720&height=480&fit=crop&format=webp&auto=webp"},
      {"https://cdn.example.com/a.jpg", 240, std::nullopt, "https://cdn.example.com/a.jpg"},
      {"", 240, std::nullopt, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(sizedImage(c.url, c.w, c.h, kDomain, kNoHub), c.want);
  // Without a domain nothing is recognised.
  EXPECT_EQ(sizedImage("https://img.tavrin.app/a.jpg", 80, std::nullopt, QString(), kNoHub), "https://img.tavrin.app/a.jpg");
}

TEST(PictureAddressTest, LocalImageWhileTheHubServerTakesTheReads) {
  // The extra x=1 is there to show that only p is carried over to the hub's address.
  const QString cloud = QStringLiteral("https://api.tavrin.app/api/menu/img?p=%2Ftavrin%2Fmenu%2Fburger.jpg&x=1");
  const QString hubUrl = QStringLiteral("http://10.0.0.5:8790/api/menu/img?p=%2Ftavrin%2Fmenu%2Fburger.jpg");
  EXPECT_EQ(localImage(cloud, kHub), hubUrl);
  // The rewritten address gets no resize parameters, even on a domain that would.
  EXPECT_EQ(sizedImage(cloud, 240, std::nullopt, kDomain, kHub), hubUrl);

  // Each row breaks one condition of the rewrite, and the address must then come back exactly as
  // given rather than empty.
  struct Case {
    QString url;
    HubServer hub;
  } unchanged[] = {
      {cloud, kNoHub},                                                                   // not live
      {cloud, HubServer{true, QString(), 8790}},                                         // no host
      {QStringLiteral("https://api.tavrin.app/api/menu/other?p=/tavrin/menu/a"), kHub},  // another path
      {QStringLiteral("https://api.tavrin.app/api/menu/img?p=/etc/passwd"), kHub},       // another picture root
      {QStringLiteral("https://api.tavrin.app/api/menu/img"), kHub},                     // no p
      {QStringLiteral("not an address"), kHub},
      {QString(), kHub},
  };
  for (const auto& c : unchanged) EXPECT_EQ(localImage(c.url, c.hub), c.url) << c.url.toStdString();

  // An IPv6 hub and a value that needs encoding.
  const HubServer v6{true, QStringLiteral("fe80::1"), 8790};
  // The raw "&" ends the value of p, so "c.jpg" counts as a separate parameter and is dropped.
  // What is left, "/tavrin/menu/a b", is encoded again, and the IPv6 host gets the brackets a URL
  // needs before its port.
  EXPECT_EQ(localImage(QStringLiteral("https://x/api/menu/img?p=/tavrin/menu/a b&c.jpg"), v6),
            QStringLiteral("http://[fe80::1]:8790/api/menu/img?p=%2Ftavrin%2Fmenu%2Fa%20b"));
}
