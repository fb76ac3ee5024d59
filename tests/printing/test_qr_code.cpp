// The one QR encoder: the smallest version that holds the text, none for what cannot be encoded, and
// every row as long as the code is high.

#include "printing/qr_code.h"

#include <gtest/gtest.h>

namespace tavrin {
namespace {

TEST(QrCode, ModulesOfATextAndNoneForWhatCannotBeEncoded) {
  struct Case {
    QString text;
    std::optional<std::size_t> side;
  };
  const Case cases[] = {
      {QStringLiteral("AB123C"), 21},                                       // version 1
      {QStringLiteral("https://app.example/nfc/clock?token=abc"), 29},      // version 3 at level M
      {QString(), std::nullopt},
      {QString(3000, QLatin1Char('x')), std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<QrModules> code = qr::encode(c.text);
    ASSERT_EQ(code.has_value(), c.side.has_value()) << c.text.size();
    if (!code) continue;
    EXPECT_EQ(code->size(), *c.side);
    for (const std::vector<bool>& row : *code) EXPECT_EQ(row.size(), *c.side);
    // The finder pattern's corner modules are dark, the separator beside it light.
    EXPECT_TRUE((*code)[0][0]);
    EXPECT_TRUE((*code)[0][6]);
    EXPECT_FALSE((*code)[0][7]);
  }
}

}  // namespace
}  // namespace tavrin
