// Test entry: a GUI application on the offscreen platform, so timers, sockets and painting work in every test.
#include <QGuiApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Local time away from UTC and with summer time, so that a rule that forgets to turn a UTC time into local time
  // shows, and day rules meet the nights the clocks change.
  qputenv("TZ", "Europe/Berlin");
  QGuiApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
