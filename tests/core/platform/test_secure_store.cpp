// The secure store: the keychain where it works, else an owner-only file of its own that keeps secrets across
// restarts; secrets a keyring-less run kept move into the keychain once it works.
#include "core/platform/secure_store.h"

#include "core/platform/dev_log.h"
#include "support/await.h"
#include "support/test_env.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace tavrin;
using test::await;

namespace {

// A keychain that takes secrets but, with no service behind it, gives nothing back; or one that works.
class FakeKeychain : public SecureStore {
 public:
  explicit FakeKeychain(bool works) : works_(works) {}
  QCoro::Task<std::optional<QString>> read(QString key) override {
    if (!works_) co_return std::nullopt;
    co_return co_await values_.read(key);
  }
  QCoro::Task<bool> write(QString key, QString value) override {
    if (!works_) co_return true;  // claims success, keeps nothing
    co_return co_await values_.write(key, value);
  }
  QCoro::Task<bool> remove(QString key) override { co_return co_await values_.remove(key); }

 private:
  bool works_;
  MemorySecureStore values_;
};

class SecureStoreTest : public test::DataTest {
 protected:
  QString file() const { return data.paths().supportFile(QString::fromLatin1(FileSecureStore::kFileName)); }
  std::unique_ptr<SecureStore> open(std::unique_ptr<SecureStore> keychain) {
    return await(openSecureStore(std::move(keychain), file(), log()));
  }
};

}  // namespace

TEST_F(SecureStoreTest, WithoutAKeychainSecretsLiveInAPrivateFileAcrossRestarts) {
  {
    auto store = open(std::make_unique<FakeKeychain>(false));
    EXPECT_TRUE(await(store->write("device.token", "secret-token")));
    EXPECT_TRUE(await(store->write("branch.key", "k")));
    EXPECT_TRUE(await(store->remove("branch.key")));
  }
  EXPECT_TRUE(logged(QStringLiteral("Secrets are kept in this device's own private file.")));
  EXPECT_EQ(QFile(file()).permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ReadOwner | QFile::WriteOwner),
            QFile::Permissions());
  // Never in the log.
  for (const auto& line : log().lines()) EXPECT_FALSE(line.message.contains("secret-token"));

  auto again = open(std::make_unique<FakeKeychain>(false));
  EXPECT_EQ(await(again->read("device.token")), std::optional<QString>("secret-token"));
  EXPECT_EQ(await(again->read("branch.key")), std::nullopt);
}

TEST_F(SecureStoreTest, AWorkingKeychainTakesOverWhatTheFileKept) {
  {
    FileSecureStore kept(file(), log());
    ASSERT_TRUE(await(kept.write("device.token", "t1")));
  }
  auto store = open(std::make_unique<FakeKeychain>(true));
  EXPECT_TRUE(logged(QStringLiteral("Secrets are kept in the system keychain.")));
  EXPECT_EQ(await(store->read("device.token")), std::optional<QString>("t1"));
  EXPECT_FALSE(QFile::exists(file()));
}

TEST_F(SecureStoreTest, ADamagedFileReadsAsEmptyAndIsLogged) {
  {
    QFile f(file());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("{not json");
  }
  FileSecureStore store(file(), log());
  EXPECT_EQ(await(store.read("device.token")), std::nullopt);
  EXPECT_TRUE(logged(QStringLiteral("The secure store's file is damaged.")));
  EXPECT_TRUE(await(store.write("device.token", "t2")));
  EXPECT_EQ(await(FileSecureStore(file(), log()).read("device.token")), std::optional<QString>("t2"));
}
