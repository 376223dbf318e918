// How long each comparison runs: the full measurement, or a quick pass that
// only proves every comparison still builds and runs (CI's smoke).
#pragma once

struct BenchPace {
    int rounds = 5;              // alternating rounds of ours and the peer
    double roundSeconds = 0.3;   // each side of one round
    double openSeconds = 2.0;    // repeated opens of the event recording
    double filterSeconds = 0.5;  // each post-filter method
    // The long recording of the motion search, in the fixture folder.
    const char* motionRecording = "motion20k.avi";
};

const BenchPace& Pace();
