// A test-only driver preloaded into the real application (LD_PRELOAD): once the application object exists it
// listens on 127.0.0.1 (its port written to the file named in TAVRIN_E2E_PORT_FILE) and takes one JSON command per
// line, answering one JSON line each. It finds items by object name among everything the windows show, clicks them, types into them, reads and
// writes their properties, calls their methods and takes pictures of the window. Nothing of it is in the
// application; without the variable it does nothing. A command's "id", when it has one, is in its answer.
//
//   {"cmd":"find","name":"welcome.create"}                 -> {"ok":true,"found":true}
//   {"cmd":"click","name":"solin.sendCodes"}                -> {"ok":true}
//   {"cmd":"hold","name":"keyBack"}                         -> {"ok":true}   (pressed until it says it was held)
//   {"cmd":"clickText","text":"Latte"}                      -> {"ok":true}   (the topmost shown item of that text;
//                                                                            "within": only inside the named item)
//   {"cmd":"type","name":"solin.name.entry","text":"Joe"}   -> {"ok":true}   (focuses it, types key by key)
//   {"cmd":"get","name":"x","property":"text"}             -> {"ok":true,"value":...}
//   {"cmd":"set","name":"x","property":"text","value":...} -> {"ok":true}
//   {"cmd":"call","name":"x","method":"signIn"}            -> {"ok":true}
//   {"cmd":"grab","path":"/tmp/step.png"}                   -> {"ok":true}
//   {"cmd":"names"}                                         -> {"ok":true,"names":[...visible object names...]}
//   {"cmd":"readList","name":"readyList"}                   -> {"ok":true,"texts":[...],"names":[...]}   (every
//                      text and name the list shows as it is scrolled through from its start; "until": a name, left
//                      in view once it shows, "found" true then)
//
// With TAVRIN_E2E_SEEN_WITHIN naming an item and TAVRIN_E2E_SEEN_FILE a file, every text that item shows is written
// to the file the first time a frame showing it is on screen, as a line "<text> <epoch ms of the frame>".
// With TAVRIN_E2E_STALL_FILE naming a file, a turn of the event loop that holds the user-interface thread for more
// than TAVRIN_E2E_STALL_MS (default 5000) is written to it with that thread's stack as the debugger reads it then
// (the first three holds; the debugger itself holds the process for a few seconds).
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaObject>
#include <QMutex>
#include <QPointer>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQuickTest/quicktest.h>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <thread>

#include <unistd.h>

namespace {

QList<QQuickWindow*> windows() {
  QList<QQuickWindow*> out;
  for (QWindow* w : QGuiApplication::topLevelWindows())
    if (auto* q = qobject_cast<QQuickWindow*>(w); q && q->isVisible()) out << q;
  return out;
}

// Shown and at rest: visible all the way up, and no page it lies on still sliding in or out.
bool shown(QQuickItem* item) {
  for (QQuickItem* i = item; i; i = i->parentItem()) {
    if (!i->isVisible() || i->opacity() <= 0) return false;
    if (i->inherits("QQuickStackView") && i->property("busy").toBool()) return false;
  }
  return true;
}

QQuickItem* findIn(QQuickItem* item, const QString& name) {
  if (!item || !item->isVisible()) return nullptr;
  if (item->objectName() == name) return item;
  // A dialog or sheet is named on the popup, which is no item: its drawn item stands for it.
  if (QObject* owner = item->parent(); owner && owner->objectName() == name && owner->inherits("QQuickPopup"))
    return item;
  // The topmost first: later children are drawn above earlier ones.
  const QList<QQuickItem*> children = item->childItems();
  for (auto it = children.crbegin(); it != children.crend(); ++it)
    if (QQuickItem* found = findIn(*it, name)) return found;
  return nullptr;
}

// The topmost shown item whose "text" is `text`: a tile, key or label that has no name of its own.
QQuickItem* findTextIn(QQuickItem* item, const QString& text) {
  if (!item || !item->isVisible()) return nullptr;
  const QList<QQuickItem*> children = item->childItems();
  for (auto it = children.crbegin(); it != children.crend(); ++it)
    if (QQuickItem* found = findTextIn(*it, text)) return found;
  const QVariant own = item->property("text");
  if (own.typeId() == QMetaType::QString && own.toString() == text) return item;
  return nullptr;
}

QQuickItem* find(const QString& name) {
  for (QQuickWindow* w : windows())
    if (QQuickItem* found = findIn(w->contentItem(), name)) return found;
  return nullptr;
}

void names(QQuickItem* item, QJsonArray& out) {
  if (!item || !item->isVisible()) return;
  if (!item->objectName().isEmpty()) out.append(item->objectName());
  for (QQuickItem* child : item->childItems()) names(child, out);
}

// Scrolls every list or page the item lies in so that the item is in view (a tap lands where the item is drawn).
void reveal(QQuickItem* item) {
  for (QQuickItem* p = item->parentItem(); p; p = p->parentItem()) {
    if (!p->inherits("QQuickFlickable")) continue;
    auto* content = p->property("contentItem").value<QQuickItem*>();
    if (!content) continue;
    const QPointF at = item->mapToItem(content, QPointF(0, 0));
    const double height = p->height();
    const double contentHeight = p->property("contentHeight").toDouble();
    // A list's content need not begin at 0: rows put in above the first, or of other heights, move its origin.
    const double top = p->property("originY").toDouble() - p->property("topMargin").toDouble();
    const double bottom = p->property("originY").toDouble() + contentHeight - height + p->property("bottomMargin").toDouble();
    double y = p->property("contentY").toDouble();
    if (at.y() < y || at.y() + item->height() > y + height) y = std::clamp(at.y() - 24, top, std::max(top, bottom));
    p->setProperty("contentY", y);
  }
}

// The texts and names of the shown items inside `item` that lie wholly in `view` (a number cut off by the list's
// edge is not read).
void shownInView(QQuickItem* item, QQuickItem* view, std::set<QString>& texts, std::set<QString>* names = nullptr) {
  if (!item || !item->isVisible() || item->opacity() <= 0) return;
  const QRectF r = item->mapRectToItem(view, QRectF(0, 0, item->width(), item->height()));
  const bool inView =
      r.top() >= -0.5 && r.bottom() <= view->height() + 0.5 && r.left() >= -0.5 && r.right() <= view->width() + 0.5;
  if (inView) {
    const QVariant own = item->property("text");
    if (own.typeId() == QMetaType::QString && !own.toString().isEmpty()) texts.insert(own.toString());
    if (names && !item->objectName().isEmpty()) names->insert(item->objectName());
  }
  for (QQuickItem* child : item->childItems()) shownInView(child, view, texts, names);
}

// A list read as a person reads it: from its start, half a view at a time to its end (across for a list that runs
// across), every text and name in view taken; then it is put back where it was, unless `until` names an item,
// which is left in view once it is. (A list makes only the rows near its view, so its rows are read in view.)
struct ReadThrough {
  std::set<QString> texts;
  std::set<QString> names;
  bool found = false;
};
ReadThrough readThrough(QQuickItem* view, const QString& until = {}) {
  ReadThrough out;
  auto* content = view->property("contentItem").value<QQuickItem*>();
  if (!content) {
    shownInView(view, view, out.texts, &out.names);
    out.found = !until.isEmpty() && out.names.count(until);
    return out;
  }
  const bool across = view->inherits("QQuickListView") && view->property("orientation").toInt() == Qt::Horizontal;
  const char* const pos = across ? "contentX" : "contentY";
  const double kept = view->property(pos).toDouble();
  const auto layOut = [&] {
    if (view->metaObject()->indexOfMethod("forceLayout()") >= 0) QMetaObject::invokeMethod(view, "forceLayout");
  };
  double at = across ? view->property("originX").toDouble() - view->property("leftMargin").toDouble()
                     : view->property("originY").toDouble() - view->property("topMargin").toDouble();
  const double step = std::max(1.0, (across ? view->width() : view->height()) / 2);
  for (int page = 0; page < 10000; ++page) {
    view->setProperty(pos, at);
    layOut();
    shownInView(content, view, out.texts, &out.names);
    if (!until.isEmpty() && out.names.count(until)) {
      out.found = true;
      return out;
    }
    const double now = view->property(pos).toDouble();
    if (view->property(across ? "atXEnd" : "atYEnd").toBool() || now < at - 0.5) break;
    at = now + step;
  }
  view->setProperty(pos, kept);
  layOut();
  return out;
}

// The frames that show each text of one item for the first time, written down as they reach the screen: the
// texts are read as a frame is made from the scene (the scene holds still meanwhile), and their moment is the
// frame's swap.
class FrameWatch : public QObject {
 public:
  FrameWatch(QString within, const QString& file) : within_(std::move(within)), file_(file) {
    file_.open(QIODevice::Append | QIODevice::Unbuffered);
    connect(&hooks_, &QTimer::timeout, this, [this] { hook(); });
    hooks_.start(200);
  }

 private:
  void hook() {
    for (QQuickWindow* w : windows()) {
      if (w->property("tavrinFramesWatched").toBool()) continue;
      w->setProperty("tavrinFramesWatched", true);
      connect(w, &QQuickWindow::beforeSynchronizing, this, [this, w] { read(w); }, Qt::DirectConnection);
      connect(w, &QQuickWindow::frameSwapped, this, [this] { swapped(); }, Qt::DirectConnection);
    }
  }
  void read(QQuickWindow* w) {
    std::set<QString> shownNow;
    if (QQuickItem* item = findIn(w->contentItem(), within_)) {
      auto* content = item->property("contentItem").value<QQuickItem*>();
      shownInView(content ? content : item, item, shownNow);
    }
    const QMutexLocker lock(&mutex_);
    for (const QString& t : shownNow)
      if (!seen_.count(t)) pending_.insert(t);
  }
  void swapped() {
    const QMutexLocker lock(&mutex_);
    if (pending_.empty()) return;
    const QByteArray at = QByteArray::number(QDateTime::currentMSecsSinceEpoch());
    QByteArray lines;
    for (const QString& t : pending_) {
      seen_.insert(t);
      lines += t.toUtf8() + ' ' + at + '\n';
    }
    pending_.clear();
    file_.write(lines);
  }

  QString within_;
  QFile file_;
  QTimer hooks_;
  QMutex mutex_;
  std::set<QString> pending_;
  std::set<QString> seen_;
};

QJsonValue toJson(const QVariant& v) {
  if (auto* o = v.value<QObject*>()) return QStringLiteral("<object %1>").arg(o->objectName());
  return QJsonValue::fromVariant(v);
}

class Driver : public QObject {
 public:
  quint16 port() const { return server_.serverPort(); }
  explicit Driver(quint16 port) {
    server_.listen(QHostAddress::LocalHost, port);
    connect(&server_, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* s = server_.nextPendingConnection()) {
        connect(s, &QTcpSocket::readyRead, this, [this, s] { read(s); });
        connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
      }
    });
  }

 private:
  void read(QTcpSocket* s) {
    buffers_[s] += s->readAll();
    QByteArray& buffer = buffers_[s];
    qsizetype end;
    while ((end = buffer.indexOf('\n')) >= 0) {
      const QByteArray line = buffer.left(end);
      buffer.remove(0, end + 1);
      QJsonObject answer;
      const QJsonObject command = QJsonDocument::fromJson(line).object();
      try {
        answer = run(command);
      } catch (const std::exception& e) {
        answer = QJsonObject{{"ok", false}, {"error", QString::fromUtf8(e.what())}};
      }
      // The answer names the command it answers, so a late one is never taken for the next's.
      if (command.contains("id")) answer["id"] = command.value("id");
      s->write(QJsonDocument(answer).toJson(QJsonDocument::Compact) + '\n');
    }
  }

  static QJsonObject fail(const QString& why) { return QJsonObject{{"ok", false}, {"error", why}}; }

  QJsonObject run(const QJsonObject& c) {
    const QString cmd = c.value("cmd").toString();
    const QString name = c.value("name").toString();
    if (cmd == "names") {
      QJsonArray out;
      for (QQuickWindow* w : windows()) names(w->contentItem(), out);
      return QJsonObject{{"ok", true}, {"names", out}};
    }
    if (cmd == "windows") {
      QJsonArray out;
      for (QQuickWindow* w : windows())
        out.append(QJsonObject{{"width", w->width()}, {"height", w->height()}, {"title", w->title()},
                               {"class", QString::fromLatin1(w->metaObject()->className())}});
      return QJsonObject{{"ok", true}, {"windows", out}};
    }
    if (cmd == "resize") {
      // The offscreen platform gives a full-screen window no size of its own.
      for (QQuickWindow* w : windows()) {
        w->showNormal();
        w->setGeometry(0, 0, c.value("width").toInt(), c.value("height").toInt());
      }
      return QJsonObject{{"ok", true}};
    }
    if (cmd == "grab") {
      const QList<QQuickWindow*> all = windows();
      if (all.isEmpty()) return fail("no window");
      const bool saved = all.first()->grabWindow().save(c.value("path").toString());
      return QJsonObject{{"ok", saved}};
    }
    // A person taps what has been drawn: a tap first lets the windows finish the layout they hold back until their
    // next frame (a column whose rows are not placed yet, a list's new rows), so that it lands where the item is
    // shown and not where it stood before its layout.
    if (cmd == "click" || cmd == "clickText" || cmd == "hold")
      for (QQuickWindow* w : windows())
        if (QQuickTest::qIsPolishScheduled(w)) QQuickTest::qWaitForPolish(w, 2000);
    if (cmd == "findText" || cmd == "clickText") {
      // Only inside the named item when "within" is given (a ticket's line rather than the menu's tile).
      QQuickItem* item = nullptr;
      if (c.contains("within")) {
        item = findTextIn(find(c.value("within").toString()), c.value("text").toString());
      } else {
        for (QQuickWindow* w : windows())
          if (!item) item = findTextIn(w->contentItem(), c.value("text").toString());
      }
      const bool found = item && shown(item);
      if (cmd == "findText") return QJsonObject{{"ok", true}, {"found", found}};
      if (!found) return fail(QStringLiteral("no \"%1\" is shown").arg(c.value("text").toString()));
      reveal(item);
      QTest::mouseClick(item->window(), Qt::LeftButton, {}, item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
      return QJsonObject{{"ok", true}};
    }
    QQuickItem* item = find(name);
    if (cmd == "readList") {
      if (!item || !shown(item)) return fail(QStringLiteral("nothing named %1 is shown").arg(name));
      const ReadThrough read = readThrough(item, c.value("until").toString());
      QJsonArray texts, names;
      for (const QString& t : read.texts) texts.append(t);
      for (const QString& n : read.names) names.append(n);
      return QJsonObject{{"ok", true}, {"texts", texts}, {"names", names}, {"found", read.found}};
    }
    if (cmd == "find") return QJsonObject{{"ok", true}, {"found", item != nullptr && shown(item)}};
    if (!item || !shown(item)) return fail(QStringLiteral("nothing named %1 is shown").arg(name));
    QQuickWindow* window = item->window();
    if (cmd == "click") {
      if (!item->isEnabled()) return fail(QStringLiteral("%1 is disabled").arg(name));
      reveal(item);
      const double x = c.contains("x") ? c.value("x").toDouble() : item->width() / 2;
      const QPointF at = item->mapToScene(QPointF(x, item->height() / 2));
      QTest::mouseClick(window, Qt::LeftButton, {}, at.toPoint());
      return QJsonObject{{"ok", true}};
    }
    if (cmd == "hold") {
      // A long press: down until the item reports that it was held (its pressAndHold signal), then up.
      if (!item->isEnabled()) return fail(QStringLiteral("%1 is disabled").arg(name));
      QMetaMethod held;
      for (int i = 0; i < item->metaObject()->methodCount(); ++i) {
        const QMetaMethod m = item->metaObject()->method(i);
        if (m.methodType() == QMetaMethod::Signal && m.name() == "pressAndHold") held = m;
      }
      if (!held.isValid()) return fail(QStringLiteral("%1 cannot be held").arg(name));
      reveal(item);
      QSignalSpy spy(item, held);
      const QPoint at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
      QTest::mousePress(window, Qt::LeftButton, {}, at);
      const bool wasHeld = spy.wait(10000);
      QTest::mouseRelease(window, Qt::LeftButton, {}, at);
      return QJsonObject{{"ok", wasHeld}};
    }
    if (cmd == "type") {
      reveal(item);
      item->forceActiveFocus();
      // Key by key with the event loop turning in between, as a person types.
      for (const QChar ch : c.value("text").toString()) {
        QTest::keyClick(window, ch.toLatin1());
        QCoreApplication::processEvents();
      }
      return QJsonObject{{"ok", true}};
    }
    if (cmd == "key") {
      QTest::keyClick(window, Qt::Key(c.value("key").toInt()));
      return QJsonObject{{"ok", true}};
    }
    if (cmd == "get") {
      QObject* target = item;
      if (c.contains("child")) target = item->property(c.value("child").toString().toUtf8()).value<QObject*>();
      if (!target) return fail("no such child");
      return QJsonObject{{"ok", true}, {"value", toJson(QQmlProperty::read(target, c.value("property").toString()))}};
    }
    if (cmd == "set") {
      QObject* target = item;
      if (c.contains("child")) target = item->property(c.value("child").toString().toUtf8()).value<QObject*>();
      if (!target) return fail("no such child");
      return QJsonObject{{"ok", QQmlProperty::write(target, c.value("property").toString(), c.value("value").toVariant())}};
    }
    if (cmd == "call") {
      QObject* target = item;
      if (c.contains("child")) target = item->property(c.value("child").toString().toUtf8()).value<QObject*>();
      if (!target) return fail("no such child");
      const QJsonArray args = c.value("args").toArray();
      bool called = false;
      if (args.isEmpty())
        called = QMetaObject::invokeMethod(target, c.value("method").toString().toUtf8());
      else
        called = QMetaObject::invokeMethod(target, c.value("method").toString().toUtf8(),
                                           Q_ARG(QVariant, args.at(0).toVariant()));
      return QJsonObject{{"ok", called}};
    }
    return fail(QStringLiteral("unknown command %1").arg(cmd));
  }

  QTcpServer server_;
  QHash<QTcpSocket*, QByteArray> buffers_;
};

// A watch of the user-interface thread from a thread of its own: that thread's event loop beats every 100 ms, and
// the watch waits for each beat; when none comes within the limit, what the thread is doing is written down, once
// per hold.
class StallWatch : public QObject {
 public:
  StallWatch(QString file, int limitMs) : file_(file.toStdString()), limitMs_(limitMs) {
    lastBeat_ = now();
    beat_.setInterval(100);
    QObject::connect(&beat_, &QTimer::timeout, this, [this] {
      {
        const std::lock_guard<std::mutex> lock(mutex_);
        ++beats_;
        lastBeat_ = now();
      }
      beaten_.notify_one();
    });
    beat_.start();
    std::thread([this] { watch(); }).detach();  // lives as long as the process
  }

 private:
  static qint64 now() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  void watch() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      const quint64 seen = beats_;
      if (beaten_.wait_for(lock, std::chrono::milliseconds(limitMs_), [&] { return beats_ != seen; })) continue;
      const qint64 held = now() - lastBeat_;
      lock.unlock();
      report(held);
      lock.lock();
      beaten_.wait(lock, [&] { return beats_ != seen; });  // the same hold is written down once
    }
  }
  void report(qint64 held) {
    const std::string head = "held " + std::to_string(held) + " ms at " +
                             QDateTime::currentDateTime().toString(Qt::ISODateWithMs).toStdString() + "\n";
    if (FILE* f = std::fopen(file_.c_str(), "a")) {
      std::fputs(head.c_str(), f);
      std::fclose(f);
    }
    const std::string gdb = "gdb -p " + std::to_string(getpid()) +
                            " -batch -ex 'thread 1' -ex 'bt 40' >>'" + file_ + "' 2>/dev/null </dev/null";
    if (++stacks_ <= 3 && std::system("command -v gdb >/dev/null 2>&1") == 0 && std::system(gdb.c_str()) != 0) {
      // (No stack then: the hold is written down all the same.)
    }
  }

  std::string file_;
  int limitMs_;
  QTimer beat_;
  std::mutex mutex_;
  std::condition_variable beaten_;
  quint64 beats_ = 0;
  qint64 lastBeat_ = 0;
  int stacks_ = 0;  // the stacks written so far
};

// The driver listens at a port of its own choosing and writes it to the file named in TAVRIN_E2E_PORT_FILE.
void startDriver() {
  const QString within = qEnvironmentVariable("TAVRIN_E2E_SEEN_WITHIN");
  const QString seenFile = qEnvironmentVariable("TAVRIN_E2E_SEEN_FILE");
  if (!within.isEmpty() && !seenFile.isEmpty()) new FrameWatch(within, seenFile);  // lives as long as the process
  if (const QString stalls = qEnvironmentVariable("TAVRIN_E2E_STALL_FILE"); !stalls.isEmpty()) {
    bool ok = false;
    const int limit = qEnvironmentVariable("TAVRIN_E2E_STALL_MS").toInt(&ok);
    new StallWatch(stalls, ok && limit > 0 ? limit : 5000);
  }
  const QString portFile = qEnvironmentVariable("TAVRIN_E2E_PORT_FILE");
  if (portFile.isEmpty()) return;
  auto* driver = new Driver(0);  // lives as long as the process
  QFile f(portFile + QStringLiteral(".part"));
  if (f.open(QIODevice::WriteOnly)) {
    f.write(QByteArray::number(driver->port()));
    f.close();
    QFile::rename(portFile + QStringLiteral(".part"), portFile);
  }
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(startDriver)
