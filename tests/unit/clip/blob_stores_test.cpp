#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "clip/blob_stores.hpp"

namespace vl {
namespace {

using namespace std::chrono_literals;

std::string id_of(const std::string& url) {
    EXPECT_TRUE(url.starts_with("/blob/")) << url;
    return url.substr(6);
}

TEST(BlobStores, IdsAreThirtyTwoHexDigitsAndDistinct) {
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        std::string id = new_blob_id();
        EXPECT_TRUE(std::regex_match(id, std::regex("[0-9a-f]{32}"))) << id;
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 200u);
}

TEST(BlobStores, BlobServedUntilItsThreeHundredSecondsAreOver) {
    ManualClock clock;
    BlobStore store(clock);
    auto bytes = std::make_shared<const std::string>("png bytes");
    std::string id = id_of(store.register_blob(bytes, "image/png"));

    clock.advance(299s);
    for (int fetch = 0; fetch < 2; ++fetch) {
        auto blob = store.look_up(id);
        ASSERT_TRUE(blob);
        EXPECT_EQ(blob->mime, "image/png");
        // A new reference to the same buffer, not a copy.
        EXPECT_EQ(std::get<BlobBytes>(blob->source).get(), bytes.get());
    }
    clock.advance(1s);  // expiry equal to now: expired
    EXPECT_EQ(store.look_up(id).error(), "natv.clipExpired|");
}

TEST(BlobStores, ASecondRegistrationGetsANewUrlAndTheFirstKeepsWorking) {
    ManualClock clock;
    BlobStore store(clock);
    std::string first = store.register_blob(std::filesystem::path("/tmp/a.txt"), "text/plain");
    clock.advance(10s);
    std::string second = store.register_blob(std::filesystem::path("/tmp/a.txt"), "text/plain");
    EXPECT_NE(first, second);
    EXPECT_TRUE(store.look_up(id_of(first)));
    EXPECT_TRUE(store.look_up(id_of(second)));
    clock.advance(290s);
    EXPECT_FALSE(store.look_up(id_of(first)));
    EXPECT_TRUE(store.look_up(id_of(second)));
}

TEST(BlobStores, AnOfferIsTakenOnceAndExpires) {
    ManualClock clock;
    OfferStore store(clock);
    UploadSlot slot;
    slot.name = "photo.png";
    slot.size = 10;
    std::string taken_id = id_of(store.store(slot));
    std::string expiring_id = id_of(store.store(slot));

    auto taken = store.take(taken_id);
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->name, "photo.png");
    EXPECT_EQ(taken->expires, clock.monotonic_now() + 300s);
    EXPECT_EQ(store.take(taken_id).error(), "natv.clipExpired|");

    clock.advance(300s);
    EXPECT_EQ(store.take(expiring_id).error(), "natv.clipExpired|");
    EXPECT_EQ(store.take("").error(), "natv.clipExpired|");
}

UploadSlot slot_named(std::string name) {
    UploadSlot slot;
    slot.name = std::move(name);
    slot.size = 1;
    return slot;
}

// A full store drops its oldest entries first, by count and by bytes.
TEST(BlobStores, FullStoresDropTheirOldestEntries) {
    ManualClock clock;
    OfferStore offers(clock, MapBounds{3, 1000});
    std::vector<std::string> ids;
    for (int i = 0; i < 5; ++i) {
        ids.push_back(id_of(offers.store(slot_named("f" + std::to_string(i)))));
        clock.advance(1s);
    }
    EXPECT_FALSE(offers.take(ids[0]));
    EXPECT_FALSE(offers.take(ids[1]));
    EXPECT_EQ(offers.take(ids[2])->name, "f2");
    EXPECT_EQ(offers.take(ids[4])->name, "f4");

    BlobStore blobs(clock, MapBounds{100, 25});
    auto bytes = [](std::size_t n) { return std::make_shared<const std::string>(n, 'p'); };
    std::string ten = id_of(blobs.register_blob(bytes(10), "image/png"));
    std::string also_ten = id_of(blobs.register_blob(bytes(10), "image/png"));
    clock.advance(1s);
    EXPECT_TRUE(blobs.renew(ten));  // renewed: now the newer of the two
    std::string five = id_of(blobs.register_blob(bytes(5), "image/png"));
    EXPECT_TRUE(blobs.look_up(ten));
    EXPECT_TRUE(blobs.look_up(five));
    std::string more = id_of(blobs.register_blob(bytes(12), "image/png"));  // 37 bytes: the two oldest go
    EXPECT_FALSE(blobs.look_up(also_ten));
    EXPECT_FALSE(blobs.look_up(ten));
    EXPECT_TRUE(blobs.look_up(five));
    EXPECT_TRUE(blobs.look_up(more));
    // One entry larger than the bound on its own is still kept.
    std::string huge = id_of(blobs.register_blob(bytes(40), "image/png"));
    EXPECT_TRUE(blobs.look_up(huge));
    EXPECT_FALSE(blobs.look_up(five));
}

// An offer put back after a refused upload keeps its own expiry.
TEST(BlobStores, AnOfferPutBackKeepsItsExpiry) {
    ManualClock clock;
    OfferStore store(clock);
    std::string id = id_of(store.store(slot_named("a.png")));
    clock.advance(200s);
    auto slot = store.take(id);
    ASSERT_TRUE(slot);
    store.put_back(id, *slot);
    clock.advance(99s);
    slot = store.take(id);
    ASSERT_TRUE(slot);
    store.put_back(id, *slot);
    clock.advance(1s);
    EXPECT_FALSE(store.take(id));
    store.put_back(id, *slot);  // already expired: not stored again
    EXPECT_FALSE(store.take(id));
}

TEST(BlobStores, ARenewedBlobLivesThreeHundredSecondsFromItsRenewal) {
    ManualClock clock;
    BlobStore store(clock);
    std::string id = id_of(store.register_blob(std::filesystem::path("/tmp/a"), "text/plain"));
    clock.advance(250s);
    EXPECT_TRUE(store.renew(id));
    clock.advance(299s);
    EXPECT_TRUE(store.look_up(id));
    clock.advance(1s);
    EXPECT_FALSE(store.look_up(id));
    EXPECT_FALSE(store.renew(id));
}

}  // namespace
}  // namespace vl
