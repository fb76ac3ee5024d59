// A test-only driver preloaded into the real application (LD_PRELOAD): once the application object exists it
// listens on 127.0.0.1 (its port written to the file named in TAVRIN_E2E_PORT_FILE) and takes one JSON command per
// line, answering one JSON line each. It finds items by object name among everything the windows show, clicks them, types into them, reads and
// writes their properties, calls their methods and takes pictures of the window. Nothing of it is in the
// application; without the variable it does nothing.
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
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaObject>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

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
    double y = p->property("contentY").toDouble();
    if (at.y() < y || at.y() + item->height() > y + height)
      y = std::clamp(at.y() - 24, 0.0, std::max(0.0, contentHeight - height));
    p->setProperty("contentY", y);
  }
}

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
      try {
        answer = run(QJsonDocument::fromJson(line).object());
      } catch (const std::exception& e) {
        answer = QJsonObject{{"ok", false}, {"error", QString::fromUtf8(e.what())}};
      }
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

// The driver listens at a port of its own choosing and writes it to the file named in TAVRIN_E2E_PORT_FILE.
void startDriver() {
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
