#pragma once

namespace data::offline {

// A synchronisation passes a point right after each server commit and right before
// each commit of the copy: where a desk killed, cut off from the network or left by a
// stopped server must leave both sides consistent.
//
// Test hook: with QV_SYNC_EXIT_AT=<n> in the environment, the process ends abruptly
// (as kill -9 would end it) at the n-th such point, so that tests can check that the
// next synchronisation completes the work. Without it, nothing happens.
void passSyncPoint();

} // namespace data::offline
