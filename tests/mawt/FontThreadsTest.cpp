// test-labels: threads
// The font cache and glyph measuring from several threads at once, as skins are built off the UI thread.
#include "mawt/Font.h"
#include "mawt/FontPeer.h"
#include "mawt/GdiFontMetrics.h"

#include <atomic>
#include <thread>
#include <vector>

#include "DrawingRuntime.h"

namespace {

class FontThreadsTest : public DrawingRuntimeTest {};

TEST_F(FontThreadsTest, EqualDescriptionsShareOnePeerAcrossThreads)
{
    const int kThreads = 6;
    std::vector<FontPeer*> seen(kThreads * 3, nullptr);
    std::vector<int> widths(kThreads, 0);
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; t++)
        threads.emplace_back([&, t] {
            ready++;
            while (ready.load() < kThreads) {
            }
            for (int k = 0; k < 3; k++) {
                Font f(u"Helvetica", k & 1, 12 + k, 0, true);
                seen[t * 3 + k] = f.getPeer();
                GdiFontMetrics m(f);
                if (k == 0)
                    widths[t] = m.stringWidth(String(u"Turn left after 200 m"));
            }
        });
    for (std::thread& th : threads)
        th.join();
    for (int t = 1; t < kThreads; t++) {
        for (int k = 0; k < 3; k++)
            EXPECT_EQ(seen[k], seen[t * 3 + k]) << t << "/" << k;
        EXPECT_EQ(widths[0], widths[t]);
    }
    EXPECT_GT(widths[0], 0);
    // Only the cache holds them now.
    for (int k = 0; k < 3; k++)
        EXPECT_EQ(1, seen[k]->getRefCount());
}

} // namespace
