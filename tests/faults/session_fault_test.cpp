// Faults around a running session: a log that cannot keep its lines, and a script whose main fails
// in every frame.
#include "tests/faults/fault_support.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

namespace tessivo::test {
namespace {

TEST(SessionFault, LogOnAFullDiskLosesItsLinesSilentlyAndTheProgramRunsOn) {
    TESSIVO_REQUIRE_DISPLAY();
    // The log opens, but every write to it fails, as on a full disk: short writes are not detected,
    // so there is no warning box, and nothing else changes.
    const SceneDir scene(faultConfig, "function init() AR.loadMarker('missing.png') end\n"
                                      "function main() io.write('m') end\n");
    // The link must exist before the program starts, so that opening ar.log reaches /dev/full: the
    // open succeeds and the writes then fail for lack of space.
    ASSERT_EQ(symlink("/dev/full", scene.dir.file("ar.log").c_str()), 0);
    const RunResult run = scene.run({"-quitafterframe:5", "-dumpframes:4:" + scene.dir.path().string()});
    // The usual check of a graceful end cannot serve here, because it reads the closing line from
    // the log and this log keeps nothing.
    ASSERT_TRUE(run.exited) << run.err;
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // Five frames, numbered 0 to 4, call main once each, so a lost log line stops neither the
    // script nor the dump of frame 4.
    EXPECT_EQ(run.out, "mmmmm");
    EXPECT_FALSE(contains(run.err, "ログファイルの作成に失敗しました")) << run.err;
    EXPECT_FALSE(readPicture(scene.dir.file("frame-4.png")).empty());
}

TEST(SessionFault, MainFailingEveryFrameForAThousandFramesLeaksNothing) {
    TESSIVO_REQUIRE_DISPLAY();
    constexpr int frames = 1000;
    constexpr int sampleEvery = 250;
    // The sample line is written and flushed before error() ends main. The 0.2 s of CPU time burnt
    // after it keeps the process alive while the test reads its memory and descriptors, which
    // matters most at frame 1000, the last one.
    const SceneDir scene(faultConfig, "function init() end\n"
                                      "calls = 0\n"
                                      "function main()\n"
                                      "  calls = calls + 1\n"
                                      "  if calls % " +
                                          std::to_string(sampleEvery) +
                                          " == 0 then\n"
                                          "    io.write('frame ', calls, '\\n') io.flush()\n"
                                          "    local t = os.clock() + 0.2 while os.clock() < t do end\n"
                                          "  end\n"
                                          "  error(string.rep('failing main ', 20) .. calls)\n"
                                          "end\n");
    // Without the sanitizer's quarantine, freed blocks do not stay resident and pass for a leak.
    RunningProcess process = startTessivo(scene.dir.path(),
                                          {"-noerrormsgboxes", "-forcevsync:0", "-constantframetime:0.02",
                                           "-quitafterframe:" + std::to_string(frames)},
                                          {sanitizerOptionsWithoutQuarantine()});
    std::vector<long> resident;
    std::vector<int> descriptors;
    // Samples fall at frames 250, 500, 750 and 1000.
    for (int frame = sampleEvery; frame <= frames; frame += sampleEvery) {
        ASSERT_TRUE(waitForLine(process.outPath, "frame " + std::to_string(frame), process.pid, 120.0))
            << frame;
        resident.push_back(residentKiB(process.pid));
        descriptors.push_back(openDescriptorCount(process.pid));
    }
    const RunResult run = waitTessivo(process, 60.0);
    expectGracefulEnd(run, scene.log());
    EXPECT_EQ(countOf(run.err, "lua error:\n"), static_cast<std::size_t>(frames));
    EXPECT_TRUE(contains(run.err, "failing main failing main")) << run.err.substr(0, 500);
    std::ostringstream report;
    for (std::size_t i = 0; i < resident.size(); ++i) {
        report << (i + 1) * sampleEvery << ": " << resident[i] << " KiB, " << descriptors[i] << " fds\n";
    }
    std::printf("%s", report.str().c_str());
    // After the first interval nothing grows by more than 1 MiB.
    for (std::size_t i = 1; i < resident.size(); ++i) {
        // The sample at frame 250 is the baseline, so start-up allocations do not count. Memory
        // may vary by 1024 KiB, but the descriptor count must match exactly.
        EXPECT_LE(resident[i], resident[0] + 1024) << report.str();
        EXPECT_EQ(descriptors[i], descriptors[0]) << report.str();
    }
}

} // namespace
} // namespace tessivo::test
