#pragma once
// A fake HTTP/1.1 peer on 127.0.0.1 with an ephemeral port, for the tests of every client of a web service.
//
// It records each request and plays scripted answers:
//   - respond(method, path, answer)  a standing answer for that route, every time;
//   - queue(method, path, answer)    a one-time answer for that route, used (in order) before the standing one;
//   - queue(answer)                  a one-time answer for whatever request comes next without a route answer.
// A request with no answer gets 404. Paths are matched as they travel on the wire: without the query and still
// percent-encoded ("/tables/A%201").
//
// An answer may wait before it is sent (delayMs) and may hold its body open as a stream (chunked transfer): the
// test then pushes chunks (server-sent events) with push() and ends the stream with closeStreams() or drops the
// connection with abortStreams().
//
// `FakeHttpServer(FakeHttpServer::tls)` speaks HTTPS with the test certificate of 127.0.0.1 (tests/support/tls),
// whose authority it makes trusted in this process (`trustTestAuthority`); another process is handed
// `testAuthorityFile()`.

#include "core/domain/json.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

class QTcpSocket;

namespace tavrin::test {

struct RecordedRequest {
  QString method;
  QString path;      // as sent: percent-encoded, without the query
  QString rawQuery;  // as sent, without the "?"
  QMap<QString, QString> query;                // decoded; a repeated key keeps its first value
  QMap<QByteArray, QByteArray> headers;        // names lower-cased; a repeated header is joined with ", "
  QList<QPair<QByteArray, QByteArray>> headerList;  // every header line in the order it came, names lower-cased
  QByteArray body;

  // The path with percent-encoding undone.
  QString decodedPath() const;
  // A header's value by name (any case); empty when absent.
  QByteArray header(const QByteArray& name) const;
  bool hasHeader(const QByteArray& name) const;
  // The body as JSON; null when it is empty or not JSON.
  Json json() const;
};

struct ScriptedResponse {
  int status = 200;
  QList<QPair<QByteArray, QByteArray>> headers;
  QByteArray body;  // for a stream: the first chunk, sent with the headers (when not empty)
  int delayMs = 0;  // wait this long before answering
  bool stream = false;

  ScriptedResponse& header(const QByteArray& name, const QByteArray& value);
  ScriptedResponse& delay(int ms);

  static ScriptedResponse make(int status, QByteArray body = {}, QByteArray contentType = {});
  static ScriptedResponse json(const Json& value, int status = 200);
  static ScriptedResponse text(const QString& text, int status = 200);
  // A held-open "text/event-stream" answer.
  static ScriptedResponse eventStream(int status = 200);
};

// One server-sent event as it travels: "id: …\nevent: …\ndata: …\n\n" (one data line per line of `data`).
QByteArray sseEvent(const QByteArray& data, const QByteArray& event = {}, const QByteArray& id = {});

class FakeHttpServer : public QObject {
Q_OBJECT

 public:
  enum Transport { plain, tls };

  explicit FakeHttpServer(QObject* parent = nullptr);
  explicit FakeHttpServer(Transport transport, QObject* parent = nullptr);
  ~FakeHttpServer() override;

  // The test certificate's authority, as a PEM file; trusted by every TLS connection this process makes from now.
  static QString testAuthorityFile();
  static void trustTestAuthority();

  bool isListening() const { return server_->isListening(); }
  quint16 port() const { return server_->serverPort(); }
  // "http://127.0.0.1:<port>" ("https://" over TLS)
  QString baseUrl() const;
  // baseUrl() followed by `pathAndQuery` ("/v1/orders?x=1").
  QUrl url(const QString& pathAndQuery) const;

  void respond(const QString& method, const QString& path, ScriptedResponse answer);
  void queue(const QString& method, const QString& path, ScriptedResponse answer);
  void queue(ScriptedResponse answer);
  // Decides an answer itself, before any scripted one; nullopt falls through to the scripts.
  void setResponder(std::function<std::optional<ScriptedResponse>(const RecordedRequest&)> responder);
  // Forgets every scripted answer (recorded requests stay).
  void clearScripts();

  const QList<RecordedRequest>& requests() const { return requests_; }
  int requestCount() const { return int(requests_.size()); }
  // The requests to one route, in arrival order.
  QList<RecordedRequest> requestsTo(const QString& method, const QString& path) const;
  // The last request; a default one when none came.
  RecordedRequest lastRequest() const;
  void clearRequests() { requests_.clear(); }
  // Runs the event loop until at least `count` requests came; whether they did within `timeoutMs`.
  bool waitForRequests(int count, int timeoutMs = 5000) const;

  // Streams currently held open, in the order they opened.
  int openStreamCount() const;
  bool waitForStreams(int count, int timeoutMs = 5000) const;
  // Sends a chunk on every open stream, or on the stream with the given index among the open ones.
  void push(const QByteArray& chunk);
  void push(int index, const QByteArray& chunk);
  // Ends every open stream cleanly (last chunk; the connection stays usable).
  void closeStreams();
  // Drops the connection of every open stream without ending it.
  void abortStreams();
  // Number of connections accepted so far.
  int connectionCount() const { return connections_; }

 signals:
  void requestReceived(const tavrin::test::RecordedRequest& request);
  void streamOpened();

 private:
  struct Connection;
  struct Route {
    std::optional<ScriptedResponse> standing;
    QList<ScriptedResponse> once;
  };

  void onNewConnection();
  void process(const std::shared_ptr<Connection>& c);
  ScriptedResponse answerFor(const RecordedRequest& request);
  void sendAnswer(const std::shared_ptr<Connection>& c, const RecordedRequest& request,
                  const ScriptedResponse& answer, bool keepAlive);
  QList<std::shared_ptr<Connection>> openStreams() const;

  std::unique_ptr<QTcpServer> server_;
  Transport transport_ = plain;
  QMap<QString, Route> routes_;  // key: "METHOD path"
  QList<ScriptedResponse> anyQueue_;
  std::function<std::optional<ScriptedResponse>(const RecordedRequest&)> responder_;
  QList<RecordedRequest> requests_;
  QList<std::shared_ptr<Connection>> connectionsList_;
  int connections_ = 0;
};

}  // namespace tavrin::test
