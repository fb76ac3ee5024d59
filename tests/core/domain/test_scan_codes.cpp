// Loyalty codes and partner passes read from scanned or typed text.
#include "core/domain/scan_codes.h"


#include <gtest/gtest.h>

using namespace tavrin;

namespace {
const QString kHost = QStringLiteral("passes.example.test");
}

TEST(LoyaltyScan, NormalForm) {
  struct Case {
    const char* text;
    const char* result;  // nullptr: none
  } cases[] = {
      // 30 hexadecimal digits: the first 24, lower-cased, whatever surrounds them.
      {"member:ABCDEF0123456789abcdef012345FF?x", "ZEVERIZIRAZ:abcdef0123456789abcdef01"},
      {"  0123456789ABCDEF01234567  ", "ZEVERIZIRAZ:0123456789abcdef01234567"},
      // 23 hexadecimal digits are no run; the prefixed form keeps the code as it stands.
      {"ZEVERIZIRAZ:0123456789ABCDEF0123456z", "ZEVERIZIRAZ:0123456789ABCDEF0123456z"},
      {"zeverizIRAZ-AbC123", "ZEVERIZIRAZ:AbC123"},
      {"ZEVERIZIRAZ:member42", "ZEVERIZIRAZ:member42"},
      {"zeverizirazXabcdefghij", "ZEVERIZIRAZ:abcdefghij"},
      {"zeveriziraz-AbC12", nullptr},   // five characters
      {"ZEVERIZIRAZ--AbC123", nullptr},  // two separators
      {"ZEVERIZIRAZ:AbC123!", nullptr},
      {"x ZEVERIZIRAZ:AbC123", nullptr},
      {"ZEVERIZIRAZ:abcdefghijabcdefghijabcdefghijabcdefghij", "ZEVERIZIRAZ:abcdefghijabcdefghijabcdefghijabcdefghij"},
      {"ZEVERIZIRAZ:abcdefghijabcdefghijabcdefghijabcdefghijk", nullptr},  // 41 characters
      {"   ", nullptr},
      {"", nullptr},
  };
  for (const auto& c : cases) {
    auto r = loyaltyScanOf(QString::fromUtf8(c.text));
    if (!c.result) {
      EXPECT_FALSE(r) << c.text << " gave " << r.value_or("").toStdString();
    } else {
      ASSERT_TRUE(r) << c.text;
      EXPECT_EQ(r->toStdString(), c.result) << c.text;
    }
  }
}

TEST(PartnerScanRead, PassForm) {
  struct Case {
    const char* text;
    bool found;
    const char* partner;
    const char* code;  // nullptr: none
  } cases[] = {
      {"DERAVEZOZUV:acme:NHS:ABCDEFGH23", true, "nhs", "ABCDEFGH23"},
      {"  deravezozuv acme nhs abcdefgh23  ", true, "nhs", "ABCDEFGH23"},
      {"scan>DeraVezozuv::x-1::Riverside-Gym", true, "riverside-gym", nullptr},
      {"DERAVEZOZUV:acme:nhs:ABCDEFGHO2", true, "nhs", nullptr},  // O is not in the alphabet
      {"DERAVEZOZUV:acme:nhs:ABCDEFGH12", true, "nhs", nullptr},  // nor is 1
      {"DERAVEZOZUV:acme:nhs:SHORT", true, "nhs", nullptr},
      {"DERAVEZOZUV:nhs", false, "", nullptr},
      {"DERAVEZOZUVnhs:x", false, "", nullptr},
      {"hello", false, "", nullptr},
  };
  for (const auto& c : cases) {
    auto r = partnerScanOf(QString::fromUtf8(c.text), kHost);
    ASSERT_EQ(r.has_value(), c.found) << c.text;
    if (!r) continue;
    EXPECT_EQ(r->partner.toStdString(), c.partner) << c.text;
    EXPECT_EQ(r->raw, QString::fromUtf8(c.text).trimmed());
    EXPECT_EQ(r->code.has_value(), c.code != nullptr) << c.text;
    if (c.code && r->code) {
      EXPECT_EQ(r->code->toStdString(), c.code) << c.text;
    }
  }
}

TEST(PartnerScanRead, LinkForm) {
  struct Case {
    const char* text;
    const char* partner;  // nullptr: none
  } cases[] = {
      {"https://passes.example.test/v/NHS-Staff?ref=1", "nhs-staff"},
      {"HTTPS://PASSES.EXAMPLE.TEST/VIP/CARERS", "carers"},
      {"https://passes.example.test/admin/nhs", nullptr},
      {"https://passes.example.test/Api/nhs", nullptr},
      {"https://passes.example.test/device/nhs", nullptr},
      {"https://passes.example.test/auth/nhs", nullptr},
      {"https://passes.example.test/nhs", nullptr},
      {"https://passesXexample.test/v/nhs", nullptr},  // the dots of the host are plain dots
      {"https://other.example/v/nhs", nullptr},
  };
  for (const auto& c : cases) {
    auto r = partnerScanOf(QString::fromUtf8(c.text), kHost);
    ASSERT_EQ(r.has_value(), c.partner != nullptr) << c.text;
    if (!r) continue;
    EXPECT_EQ(r->partner.toStdString(), c.partner);
    EXPECT_FALSE(r->code);
  }
}

// Letters are ASCII letters and case is folded in ASCII only: the long s (U+017F) and the Kelvin sign (U+212A),
// which Unicode folds to s and k, are no letters here, and a line break is no separator character.
TEST(ScanCodes, OnlyAsciiLettersAndNoLineBreaks) {
  struct Case {
    const char16_t* text;
    const char* loyalty;  // nullptr: none
  } loyalty[] = {
      {u"ZEVERIZIRAZ:\u017Ftudent", nullptr},
      {u"ZEVERIZIRAZ:\u212Aelvin1", nullptr},
      {u"ZEVERIZIRAZ\u2028AbC123", nullptr},
      {u"ZEVERIZIRAZ\u2029AbC123", nullptr},
      {u"ZEVERIZIRAZ\rAbC123", nullptr},
      {u"ZEVERIZIRAZ\nAbC123", nullptr},
      {u"ZEVERIZIRAZ\u0085AbC123", nullptr},
      {u"ZEVERIZIRAZ\u00E9AbC123", "ZEVERIZIRAZ:AbC123"},  // any other one character still separates
      {u"ZEVERIZIRAZ\tAbC123", "ZEVERIZIRAZ:AbC123"},
  };
  for (const auto& c : loyalty) {
    const QString text = QString::fromUtf16(c.text);
    auto r = loyaltyScanOf(text);
    if (!c.loyalty) {
      EXPECT_FALSE(r) << text.toStdString() << " gave " << r.value_or("").toStdString();
    } else {
      ASSERT_TRUE(r) << text.toStdString();
      EXPECT_EQ(r->toStdString(), c.loyalty);
    }
  }

  struct PassCase {
    const char16_t* text;
    const char* partner;  // nullptr: none
    const char* code;     // nullptr: none
  } passes[] = {
      // The long s upper-cases to S, so a code with it must not pass as an S.
      {u"DERAVEZOZUV:acme:nhs:ABCDEFGH\u017F2", "nhs", nullptr},
      {u"DERAVEZOZUV:acme:nhs:ABCDEFGH\u212A2", "nhs", nullptr},
      // The Kelvin sign lower-cases to k: no segment may hold it.
      {u"DERAVEZOZUV:acme:\u212A", nullptr, nullptr},
      {u"DERAVEZOZUV:\u017F:nhs", nullptr, nullptr},
      {u"DERAVEZOZUV:acme:fire:ABCDEFGH23", "fire", "ABCDEFGH23"},
  };
  for (const auto& c : passes) {
    const QString text = QString::fromUtf16(c.text);
    auto r = partnerScanOf(text, kHost);
    ASSERT_EQ(r.has_value(), c.partner != nullptr) << text.toStdString();
    if (!r) continue;
    EXPECT_EQ(r->partner.toStdString(), c.partner) << text.toStdString();
    EXPECT_EQ(r->code.has_value(), c.code != nullptr) << text.toStdString();
    if (c.code && r->code) {
      EXPECT_EQ(r->code->toStdString(), c.code);
    }
  }

  struct LinkCase {
    const char16_t* text;
    const char* partner;  // nullptr: none
  } links[] = {
      {u"https://pa\u017F\u017Fes.example.test/v/nhs", nullptr},  // not the host
      {u"https://passes.example.test/v/\u212Aids", nullptr},
      {u"https://passes.example.test/\u212A/nhs", nullptr},
      {u"https://PASSES.Example.TEST/v/NHS", "nhs"},
  };
  for (const auto& c : links) {
    const QString text = QString::fromUtf16(c.text);
    auto r = partnerScanOf(text, kHost);
    ASSERT_EQ(r.has_value(), c.partner != nullptr) << text.toStdString();
    if (r) {
      EXPECT_EQ(r->partner.toStdString(), c.partner);
    }
  }
  // A host of the setting with a letter of its own is matched in any ASCII case, and only so.
  EXPECT_TRUE(partnerScanOf(QStringLiteral("https://SKY.TEST/p/nhs"), QStringLiteral("sky.test")));
  EXPECT_FALSE(partnerScanOf(QString::fromUtf16(u"https://s\u212Ay.test/p/nhs"), QStringLiteral("sky.test")));
  EXPECT_FALSE(partnerScanOf(QString::fromUtf16(u"https://\u017Fky.test/p/nhs"), QStringLiteral("sky.test")));
}

TEST(PartnerScanRead, LinkHostIsASetting) {
  const QString link = QStringLiteral("https://pass.shop.test/p/fire");
  const QString builtIn = PartnerScan::linkHostFrom(std::nullopt);
  EXPECT_EQ(builtIn, PartnerScan::kDefaultLinkHost);
  EXPECT_EQ(PartnerScan::linkHostFrom(QStringLiteral("   ")), PartnerScan::kDefaultLinkHost);
  EXPECT_FALSE(partnerScanOf(link, builtIn));
  EXPECT_TRUE(partnerScanOf("https://" + PartnerScan::kDefaultLinkHost + "/p/fire", builtIn));
  auto r = partnerScanOf(link, PartnerScan::linkHostFrom(QStringLiteral(" pass.shop.test ")));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->partner, "fire");
}

TEST(PartnerScanRead, PartnerTable) {
  PartnerScan known{"nhs-staff", "x", std::nullopt};
  EXPECT_EQ(known.label(), "NHS VIP (20%)");
  EXPECT_EQ(*known.percent(), 20);
  EXPECT_EQ(known.location(), "All branches");
  PartnerScan shortKey{"nhs", "x", std::nullopt};
  EXPECT_EQ(shortKey.label(), known.label());

  PartnerScan unknown{"acme-co", "x", std::nullopt};
  EXPECT_EQ(unknown.label(), "ACME-CO VIP Pass");
  EXPECT_FALSE(unknown.percent());
  EXPECT_TRUE(unknown.location().isEmpty());
}
