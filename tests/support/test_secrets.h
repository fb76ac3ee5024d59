#pragma once
// An in-memory secure store that can be told to refuse writes or deletes, to fail reads, or to keep silent on a
// read (it answers nothing until the store goes), and that counts its reads.

#include "core/platform/secure_store.h"

#include <QObject>

namespace tavrin::test {

class TestSecrets : public SecureStore {
 public:
  bool refuseWrites = false;
  bool refuseRemoves = false;
  bool failReads = false;
  bool silent = false;
  int reads = 0;
  QCoro::Task<std::optional<QString>> read(QString key) override;
  QCoro::Task<bool> write(QString key, QString value) override;
  QCoro::Task<bool> remove(QString key) override;
  MemorySecureStore inner;

 private:
  QObject never_;
};

}  // namespace tavrin::test
