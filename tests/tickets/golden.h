#pragma once
// Golden files of the ticket tests: what a builder made is compared with a stored file under
// tests/tickets/golden/. On a difference the test fails, writes what it got next to the build
// (<build>/tests/tickets-actual/<name>) and shows where the two part. With TAVRIN_UPDATE_GOLDEN=1 in the
// environment the stored file is rewritten instead, so an intended change shows in review as a diff.

#include "printing/receipt.h"

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

namespace tavrin::test {

// A ticket's line list as JSON text: the zoom, then one line per ticket line, each with its text and only the
// fields that differ from a plain line (QR modules as rows of '#' and '.').
QByteArray linesJson(const Receipt& receipt);

// Compares `actual` with the golden file `name`; see above.
::testing::AssertionResult matchesGolden(const QString& name, const QByteArray& actual);

}  // namespace tavrin::test

#define EXPECT_GOLDEN(name, actual) EXPECT_TRUE(::tavrin::test::matchesGolden((name), (actual)))
