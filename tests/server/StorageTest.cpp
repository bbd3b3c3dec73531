/*
 * Runs each test body twice, once on a Sqlite storage and once on a Postgres one, so both must
 * answer alike. SetUp opens storage_ for the kind under test; the tests write through it and,
 * where lasting data matters, read back through a second handle from reopen(). They cover refused
 * duplicates, expiry, ids under concurrent grants and rising publication versions.
 */
#include "tests/server/ServerTestSupport.hpp"

#include <atomic>
#include <set>
#include <thread>

namespace keyrush::server::testing {
namespace {

// The same behaviour is asked of both storages: one machine's file and a shared database.
class StorageTest : public ::testing::TestWithParam<StorageKind> {
protected:
    void SetUp() override {
        settings_ = testSettings(GetParam(), dir_);
        storage_ = openStorage(settings_, 8);
    }
    // A second handle on the same data, as a restarted server or another server has.
    std::unique_ptr<Storage> reopen() const { return openStorage(settings_, 2); }

    // Declared first so that it is destroyed last, after storage_ has gone.
    TempDir dir_;
    ServerSettings settings_;
    std::unique_ptr<Storage> storage_;
};

UserAccount account(const std::string& id, const std::string& login) {
    return UserAccount{id, login, "pbkdf2-sha256$1$00$00", std::nullopt};
}

TEST_P(StorageTest, UsersAreFoundByLoginAndIdAndKeepTheirData) {
    ASSERT_TRUE(storage_->createUser(account("A-1", "player one")));
    EXPECT_FALSE(storage_->createUser(account("A-2", "player one"))) << "a login is taken once";
    EXPECT_FALSE(storage_->findUserByLogin("player two"));
    EXPECT_FALSE(storage_->saveUserData("nobody", "{}")) << "no user, nothing saved";

    // Quotes, backslashes and SQL in values are stored as they are, never interpreted.
    const std::string tricky = "{\"k\":\"it's \\\"quoted\\\"; DROP TABLE users; --\",\"u\":\"\xc3\xa9\"}";
    ASSERT_TRUE(storage_->saveUserData("A-1", tricky));
    // Read through a second handle, so the values must come from the stored data and not from
    // anything the first object remembers.
    const auto reread = reopen();
    const auto byLogin = reread->findUserByLogin("player one");
    ASSERT_TRUE(byLogin);
    EXPECT_EQ(byLogin->objectId, "A-1");
    EXPECT_EQ(byLogin->data, tricky);
    const auto byId = reread->findUser("A-1");
    ASSERT_TRUE(byId);
    EXPECT_EQ(byId->login, "player one");
    EXPECT_EQ(byId->passwordHash, "pbkdf2-sha256$1$00$00");
}

TEST_P(StorageTest, TokensExpireAndBelongToOneUser) {
    ASSERT_TRUE(storage_->createUser(account("A-1", "one")));
    ASSERT_TRUE(storage_->createUser(account("B-2", "two")));
    storage_->addToken("digest-one", "A-1", 1000);
    storage_->addToken("digest-two", "B-2", 5000);
    // The end is exclusive: a token that expires at 1000 still has its owner at 999 and has none
    // at 1000.
    EXPECT_EQ(storage_->tokenOwner("digest-one", 999), "A-1");
    EXPECT_FALSE(storage_->tokenOwner("digest-one", 1000)) << "expired at its time";
    EXPECT_EQ(storage_->tokenOwner("digest-two", 1000), "B-2");
    EXPECT_FALSE(storage_->tokenOwner("digest-three", 0));
    storage_->removeExpiredTokens(2000);
    // At time 0 the expiry alone would not refuse this token, so an empty answer shows that the
    // removal at 2000 took it out; the other one, good until 5000, stays.
    EXPECT_FALSE(storage_->tokenOwner("digest-one", 0)) << "removed once expired";
    EXPECT_EQ(storage_->tokenOwner("digest-two", 0), "B-2");
}

TEST_P(StorageTest, GiftsTakeTheNextIdOfTheirDeviceEvenWhenGrantedAtOnce) {
    Gift coins;
    coins.deviceId = "1111111";
    coins.coins = 100;
    EXPECT_EQ(storage_->grant(coins).id, 1);
    Gift stars;
    stars.deviceId = "1111111";
    stars.unlockStarSongs = true;
    stars.notes = 7;
    EXPECT_EQ(storage_->grant(stars).id, 2);
    Gift other;
    other.deviceId = "2222222";
    other.unlockSongPlayer = true;
    EXPECT_EQ(storage_->grant(other).id, 1) << "ids count per device";

    // Eight grants for one device at the same moment still get eight distinct ids in a row.
    std::vector<std::thread> threads;
    Gift burst;
    burst.deviceId = "3333333";
    for (int i = 0; i < 8; ++i) {
        // The returned gift is dropped, as the ids are checked from the stored gifts below.
        // storage_ and burst are used by reference, so both must live until the threads are
        // joined.
        threads.emplace_back([&] { (void)storage_->grant(burst); });
    }
    for (auto& thread : threads) {
        thread.join();
    }

    const auto all = reopen()->gifts();
    std::set<std::int64_t> burstIds;
    for (const Gift& gift : all) {
        if (gift.deviceId == "3333333") {
            burstIds.insert(gift.id);
        }
    }
    // A set swallows repeats, so two grants sharing an id would leave fewer than eight entries.
    EXPECT_EQ(burstIds, (std::set<std::int64_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    // Two gifts for the first device, one for the second and eight from the threads.
    ASSERT_EQ(all.size(), 11u);
    EXPECT_EQ(all[1].deviceId, "1111111");
    EXPECT_EQ(all[1].id, 2);
    EXPECT_TRUE(all[1].unlockStarSongs);
    EXPECT_EQ(all[1].notes, 7);

    const auto newest = storage_->newestGifts();
    // One gift per device, the one with its highest id: 2, 1 and 8 here.
    ASSERT_EQ(newest.size(), 3u);
    EXPECT_EQ(newest[0].id, 2);
    EXPECT_TRUE(newest[0].unlockStarSongs);
    EXPECT_EQ(newest[1].deviceId, "2222222");
    EXPECT_TRUE(newest[1].unlockSongPlayer);
    EXPECT_EQ(newest[2].id, 8);
}

TEST_P(StorageTest, PublicationsOnlyGoUpAndKeepTheLastArchive) {
    EXPECT_FALSE(storage_->latestPublication());
    EXPECT_FALSE(storage_->latestArchive());
    EXPECT_FALSE(storage_->lastMetadataVersion());

    // Archive bytes hold every byte value, zeros included.
    std::string archive;
    for (int i = 0; i < 512; ++i) {
        archive.push_back(static_cast<char>(i % 256));
    }
    ASSERT_EQ(storage_->publish({2, 5, "{\"v\": 2}\n"}, archive), PublishOutcome::Published);
    // An equal version is refused as well as a lower one, even though the second number rises from
    // 5 to 6.
    EXPECT_EQ(storage_->publish({2, 6, "{}"}, std::nullopt), PublishOutcome::VersionNotGreater);
    EXPECT_EQ(storage_->publish({1, 6, "{}"}, std::nullopt), PublishOutcome::VersionNotGreater);
    // Only the first number has to rise: 3 follows 2 although the second falls from 5 to 4.
    ASSERT_EQ(storage_->publish({3, 4, "{\"v\": 3}"}, std::nullopt), PublishOutcome::Published);

    const auto reread = reopen();
    const auto latest = reread->latestPublication();
    ASSERT_TRUE(latest);
    EXPECT_EQ(latest->versionNumber, 3);
    EXPECT_EQ(latest->configText, "{\"v\": 3}");
    EXPECT_EQ(reread->latestArchive(), archive) << "a publication without pictures keeps the archive";
    // Still the 5 that came with the archive in version 2; neither the refused 6 nor the later 4
    // replaces it.
    EXPECT_EQ(reread->lastMetadataVersion(), 5);
}

INSTANTIATE_TEST_SUITE_P(BothStorages, StorageTest,
                         ::testing::Values(StorageKind::Sqlite, StorageKind::Postgres), storageName);

} // namespace
} // namespace keyrush::server::testing
