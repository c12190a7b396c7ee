// Instance synchronisation: the lock-step barrier between instances that map
// one shared block each, holds and ends set by outside programs, the MAPFILE
// hand-over of each block, and wait files, all on runs over the sample
// definitions where a run is involved.
#include <atomic>
#include <filesystem>
#include <random>
#include <thread>

#include "app/services/shell.h"
#include "app/run/sync.h"
#include "app/services/title.h"
#include "platform/shm.h"
#include "tests/app/run/run_test_util.h"

namespace {

std::string unique_name(const char* stem) {
  std::random_device rd;
  return std::string(stem) + std::to_string(rd()) + std::to_string(rd());
}

// One shared block mapped twice (as two instances would), plus a third view
// for the outside program; all of the same name.
class SyncBlockTest : public ::testing::Test {
 protected:
  std::string name = unique_name("milvex_sync_test_");
  PlatShm a, b, outside;
  void SetUp() override {
    ASSERT_EQ(plat_shm_open(name, sizeof(SyncBlock), &a), 1);
    ASSERT_EQ(plat_shm_open(name, sizeof(SyncBlock), &b), 1);
    ASSERT_EQ(plat_shm_open(name, sizeof(SyncBlock), &outside), 1);
    sync_clear_block(block(a));
  }
  void TearDown() override {
    plat_shm_close(&a);
    plat_shm_close(&b);
    plat_shm_close(&outside);
    plat_shm_unlink(name);
  }
  static SyncBlock* block(PlatShm& s) { return static_cast<SyncBlock*>(s.base); }
};

TEST_F(SyncBlockTest, TwoInstancesPassTheBarrierTogetherAndTheLowerSlotReleases) {
  SyncBlock* A = block(a);
  SyncBlock* B = block(b);
  // A arrives first and waits for B.
  EXPECT_EQ(sync_poll_barrier(A, 2, 0), SYNC_POLL_AGAIN);
  EXPECT_EQ(sync_load(B, 0), SYNC_SLOT_ARRIVED);  // seen through the other mapping
  EXPECT_EQ(sync_poll_barrier(A, 2, 0), SYNC_POLL_AGAIN);
  EXPECT_EQ(sync_poll_barrier(A, 2, 0), SYNC_POLL_AGAIN);
  // B arrives; it is not the leader, so it waits for the release.
  EXPECT_EQ(sync_poll_barrier(B, 2, 1), SYNC_POLL_AGAIN);
  EXPECT_EQ(sync_poll_barrier(B, 2, 1), SYNC_POLL_AGAIN);
  EXPECT_EQ(sync_load(A, 1), SYNC_SLOT_ARRIVED);
  // A, the leader, releases both and goes on with its slot free.
  EXPECT_EQ(sync_poll_barrier(A, 2, 0), SYNC_GO_ON);
  EXPECT_EQ(sync_load(B, 0), SYNC_SLOT_FREE);
  EXPECT_EQ(sync_load(B, 1), SYNC_SLOT_RELEASED);
  // A's next block waits for B to take the release and arrive again.
  EXPECT_EQ(sync_poll_barrier(A, 2, 0), SYNC_POLL_AGAIN);
  EXPECT_EQ(sync_poll_barrier(A, 2, 0), SYNC_POLL_AGAIN);
  EXPECT_EQ(sync_poll_barrier(B, 2, 1), SYNC_GO_ON);
  EXPECT_EQ(sync_load(A, 1), SYNC_SLOT_FREE);
  EXPECT_EQ(sync_load(A, 2), SYNC_CONTROL_RUN);
}

TEST_F(SyncBlockTest, SlotsSetTo9AreSkippedAndTheLeaderIsTheNextSlot) {
  SyncBlock* O = block(outside);
  sync_store(O, 0, SYNC_SLOT_ABSENT);
  EXPECT_EQ(sync_leader_slot_in(O, 3), 1);
  sync_store(O, 1, SYNC_SLOT_ABSENT);
  sync_store(O, 2, SYNC_SLOT_ABSENT);
  EXPECT_EQ(sync_leader_slot_in(O, 3), 0);  // all out: slot 0
  sync_store(O, 1, SYNC_SLOT_FREE);
  sync_store(O, 2, SYNC_SLOT_FREE);
  // Slots 1 and 2 take part; slot 1 leads and releases, slot 0 keeps its 9.
  EXPECT_EQ(sync_poll_barrier(block(a), 3, 1), SYNC_POLL_AGAIN);
  EXPECT_EQ(sync_poll_barrier(block(b), 3, 2), SYNC_POLL_AGAIN);
  EXPECT_EQ(sync_poll_barrier(block(b), 3, 2), SYNC_POLL_AGAIN);
  EXPECT_EQ(sync_poll_barrier(block(a), 3, 1), SYNC_GO_ON);
  EXPECT_EQ(sync_load(O, 0), SYNC_SLOT_ABSENT);
  EXPECT_EQ(sync_poll_barrier(block(b), 3, 2), SYNC_GO_ON);
  // An instance whose own slot an outside program set to 9 waits.
  sync_store(O, 2, SYNC_SLOT_ABSENT);
  EXPECT_EQ(sync_poll_barrier(block(b), 3, 2), SYNC_POLL_AGAIN);
}

TEST_F(SyncBlockTest, HoldStopsBothAtTheBarrierAndARunByteReleasesThem) {
  SyncBlock* A = block(a);
  SyncBlock* B = block(b);
  sync_store(block(outside), 2, SYNC_CONTROL_HOLD);
  EXPECT_EQ(sync_poll_barrier(A, 2, 0), SYNC_POLL_AGAIN);  // arrived
  EXPECT_EQ(sync_poll_barrier(B, 2, 1), SYNC_POLL_AGAIN);  // arrived
  EXPECT_EQ(sync_poll_barrier(A, 2, 0), SYNC_POLL_AGAIN);  // holding
  EXPECT_EQ(sync_poll_barrier(A, 2, 0), SYNC_POLL_AGAIN);  // B is not holding yet
  EXPECT_EQ(sync_poll_barrier(B, 2, 1), SYNC_POLL_AGAIN);  // holding
  EXPECT_EQ(sync_poll_barrier(A, 2, 0), SYNC_HOLD);
  EXPECT_EQ(sync_poll_barrier(B, 2, 1), SYNC_HOLD);
  EXPECT_EQ(sync_load(A, 0), SYNC_SLOT_HOLDING);
  EXPECT_EQ(sync_load(A, 1), SYNC_SLOT_HOLDING);
  // G on either instance writes "run"; the leader releases both.
  sync_store(B, 2, SYNC_CONTROL_RUN);
  EXPECT_EQ(sync_poll_barrier(B, 2, 1), SYNC_POLL_AGAIN);
  EXPECT_EQ(sync_poll_barrier(A, 2, 0), SYNC_GO_ON);
  EXPECT_EQ(sync_poll_barrier(B, 2, 1), SYNC_GO_ON);
}

TEST_F(SyncBlockTest, EndReachesEveryInstanceEvenAHoldingOne) {
  SyncBlock* A = block(a);
  SyncBlock* B = block(b);
  struct Case {
    const char* what;
    uint8_t own;
  } cases[] = {{"free", SYNC_SLOT_FREE}, {"arrived", SYNC_SLOT_ARRIVED}, {"holding", SYNC_SLOT_HOLDING}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sync_clear_block(A);
    sync_store(A, 1, c.own);
    // The peer (slot 0) ended its run: its slot arrived, control end.
    sync_store(A, 0, SYNC_SLOT_ARRIVED);
    sync_store(A, 2, SYNC_CONTROL_END);
    EXPECT_EQ(sync_poll_barrier(B, 2, 1), SYNC_END);
    EXPECT_EQ(sync_load(A, 1), SYNC_SLOT_ARRIVED);
  }
}

TEST_F(SyncBlockTest, TwoInstancesOnTheirOwnThreadsStayInLockStep) {
  // Each "instance" counts its blocks; after passing a barrier neither can be
  // more than one block ahead of the other.
  std::atomic<int> done[2] = {0, 0};
  std::atomic<int> worst{0};
  auto instance = [&](SyncBlock* blk, int own) {
    for (int n = 0; n < 200; ++n) {
      if (sync_wait_barrier_on(blk, 2, own, nullptr) != SYNC_GO_ON) return;
      const int mine = ++done[own];
      const int gap = mine - done[1 - own].load();
      if (gap > worst) worst = gap;
    }
  };
  std::thread t0(instance, block(a), 0);
  std::thread t1(instance, block(b), 1);
  t0.join();
  t1.join();
  EXPECT_EQ(done[0], 200);
  EXPECT_EQ(done[1], 200);
  EXPECT_LE(worst.load(), 1);
}

TEST_F(SyncBlockTest, GivingUpAtTheBarrierEndsEveryRun) {
  // The peer never arrives; the abort key (here: always pressed) leaves.
  EXPECT_EQ(sync_wait_barrier_on(block(a), 2, 0, [] { return 1; }), SYNC_END);
  EXPECT_EQ(sync_load(block(outside), 2), SYNC_CONTROL_END);
  EXPECT_EQ(sync_poll_barrier(block(b), 2, 1), SYNC_END);
}

// ---- Runs ------------------------------------------------------------------------------

const char* kFace = "G90 G54\nT4 M06\nG00 X50. Y40. Z5.\n";

class SyncRunTest : public RunTest {
 protected:
  std::string name = unique_name("milvex_sync_run_");
  PlatShm peer;
  std::thread peer_thread;
  void start_mapping(int mode, int total, int own) {
    sync_settings.mode = static_cast<uint8_t>(mode);
    sync_settings.total = static_cast<uint8_t>(total);
    sync_settings.number = static_cast<uint8_t>(own);
    sync_settings.share_name = name;
    app_create_sync_mapping();
    ASSERT_EQ(sync_settings.mode, mode);
    ASSERT_EQ(plat_shm_open(name, mode == SYNC_LOCKSTEP ? sizeof(SyncBlock) : sizeof(StepBlock), &peer), 1);
  }
  void TearDown() override {
    if (peer_thread.joinable()) {
      // Whatever happened, the peer leaves its barrier.
      sync_store(peer_block(), sync_settings.total, SYNC_CONTROL_END);
      peer_thread.join();
    }
    RunTest::TearDown();
    app_free_sync_mapping();
    plat_shm_close(&peer);
    plat_shm_unlink(name);
    sync_settings = SyncSettings{};
    app_title_sync_active = 0;
  }
  SyncBlock* peer_block() { return static_cast<SyncBlock*>(peer.base); }
  StepBlock* peer_step() { return static_cast<StepBlock*>(peer.base); }
  // Timer 5 ticks on the virtual clock until the run ends or n ticks passed.
  void tick(int n) {
    for (int i = 0; i < n && run_state.run_mode != RUN_IDLE; ++i) {
      plat_clock_advance(500);
      run_driver_pump(20);
    }
  }
};

// A second instance in slot 1 on its own thread: passes the barrier block by
// block; after hold_after blocks an outside program's hold is written.
void run_peer(SyncBlock* blk, std::atomic<int>* blocks, int hold_after) {
  for (;;) {
    const int r = sync_wait_barrier_on(blk, 2, 1, nullptr);
    if (r == SYNC_END) return;
    if (r == SYNC_HOLD) {
      while (sync_load(blk, 2) == SYNC_CONTROL_HOLD) std::this_thread::yield();
      continue;
    }
    if (++*blocks == hold_after) sync_store(blk, 2, SYNC_CONTROL_HOLD);
  }
}

TEST_F(SyncRunTest, ARunKeepsStepWithItsPeerAndItsEndEndsThePeer) {
  start_mapping(SYNC_LOCKSTEP, 2, 0);
  std::atomic<int> blocks{0};
  peer_thread = std::thread(run_peer, peer_block(), &blocks, -1);
  run_program(std::string(kFace) + "G01 Z-1. F300.\nX60.\nM30\n");
  EXPECT_EQ(run_state.run_mode, RUN_IDLE);
  EXPECT_NEAR(run_driver_height_at(58, 40), -1.0, 1e-4);
  peer_thread.join();  // the end (control 2) ended the peer
  EXPECT_GE(blocks.load(), 5);
  EXPECT_EQ(sync_load(peer_block(), 2), SYNC_CONTROL_END);
  EXPECT_EQ(sync_load(peer_block(), 0), SYNC_SLOT_ARRIVED);
}

TEST_F(SyncRunTest, AHoldPausesTheRunAndGReleasesBoth) {
  start_mapping(SYNC_LOCKSTEP, 2, 0);
  std::atomic<int> blocks{0};
  peer_thread = std::thread(run_peer, peer_block(), &blocks, 3);
  run_program(std::string(kFace) + "G01 Z-1. F300.\nX60.\nM30\n");
  ASSERT_EQ(run_state.paused, 1);
  EXPECT_EQ(run_state.sync_result, SYNC_HOLD);
  EXPECT_EQ(sync_load(peer_block(), 0), SYNC_SLOT_HOLDING);
  EXPECT_NEAR(run_driver_height_at(58, 40), 0.0, 1e-6);
  // Timer 5 does not resume while the hold stands.
  tick(3);
  EXPECT_EQ(run_state.paused, 1);
  plat_send_message(run_driver_window(), PLAT_WM_KEYDOWN, 'G');
  EXPECT_EQ(sync_load(peer_block(), 2), SYNC_CONTROL_RUN);
  run_driver_pump();
  EXPECT_EQ(run_state.run_mode, RUN_IDLE);
  EXPECT_NEAR(run_driver_height_at(58, 40), -1.0, 1e-4);
}

TEST_F(SyncRunTest, AnOutsideReleaseResumesAHeldRunThroughTimer5) {
  start_mapping(SYNC_LOCKSTEP, 2, 0);
  std::atomic<int> blocks{0};
  peer_thread = std::thread(run_peer, peer_block(), &blocks, 2);
  run_program(std::string(kFace) + "G01 Z-1. F300.\nX60.\nM30\n");
  ASSERT_EQ(run_state.paused, 1);
  sync_store(peer_block(), 2, SYNC_CONTROL_RUN);
  tick(5);
  EXPECT_EQ(run_state.run_mode, RUN_IDLE);
  EXPECT_NEAR(run_driver_height_at(58, 40), -1.0, 1e-4);
}

TEST_F(SyncRunTest, AbortingAHeldRunEndsThePeer) {
  start_mapping(SYNC_LOCKSTEP, 2, 0);
  std::atomic<int> blocks{0};
  peer_thread = std::thread(run_peer, peer_block(), &blocks, 3);
  run_program(std::string(kFace) + "G01 Z-1. F300.\nX60.\nM30\n");
  ASSERT_EQ(run_state.paused, 1);
  plat_send_message(run_driver_window(), PLAT_WM_KEYDOWN, PLAT_VK_ESCAPE);
  EXPECT_EQ(run_state.run_mode, RUN_IDLE);
  EXPECT_EQ(sync_load(peer_block(), 2), SYNC_CONTROL_END);
  peer_thread.join();  // the holding peer left its barrier
}

TEST_F(SyncRunTest, AnEndWrittenByTheOutsideEndsTheRunAsStoppedWithoutAlarm) {
  start_mapping(SYNC_LOCKSTEP, 2, 0);
  std::atomic<int> blocks{0};
  peer_thread = std::thread([this, &blocks] {
    SyncBlock* blk = peer_block();
    while (sync_wait_barrier_on(blk, 2, 1, nullptr) == SYNC_GO_ON)
      if (++blocks == 3) sync_store(blk, 2, SYNC_CONTROL_END);
  });
  run_program(std::string(kFace) + "G01 Z-1. F300.\nX60.\nM30\n");
  EXPECT_EQ(run_state.run_mode, RUN_IDLE);
  EXPECT_EQ(run_state.interference_code, 0);
  EXPECT_EQ(nc_alarm.code, 0);
  EXPECT_NEAR(run_driver_height_at(58, 40), 0.0, 1e-6);  // the cut was never reached
}

// An unattended lock-step run is no finished job when the barrier ends it:
// its peer never came within [Sync] SYNC TIMEOUT, or its peer ended the
// runs. Either way the run ends, the job fails with a dated reason on the
// program's line, and the partly machined work is not saved.
TEST_F(SyncRunTest, AnUnattendedRunCutShortAtTheBarrierFailsItsJob) {
  struct Case {
    const char* what;
    bool peer_ends;  // else no peer at all
    const char* reason;
  } cases[] = {
      {"no peer", false, "t.nc - The lock-step peer did not arrive within 1 s"},
      {"the peer ends", true, "t.nc - The run was ended by its lock-step peer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    start_mapping(SYNC_LOCKSTEP, 2, 0);
    sync_settings.barrier_timeout = c.peer_ends ? 100 : 1;
    plat_set_unattended(true);
    app_state.english_ui = 1;
    startup_options.unattended = 1;
    startup_options.save_format = 1;
    if (c.peer_ends) {
      peer_thread = std::thread([this] {
        SyncBlock* blk = peer_block();
        for (int blocks = 0; sync_wait_barrier_on(blk, 2, 1, nullptr) == SYNC_GO_ON;)
          if (++blocks == 3) sync_store(blk, 2, SYNC_CONTROL_END);
      });
    }
    run_program(std::string(kFace) + "G01 Z-1. F300.\nX60.\nM30\n");
    if (peer_thread.joinable()) peer_thread.join();
    EXPECT_EQ(run_state.run_mode, RUN_IDLE);
    EXPECT_EQ(startup_options.job_failed, 1);
    EXPECT_EQ(startup_options.save_format, 0);
    app_close_run_log();
    EXPECT_NE(read_text(APP_RUN_LOG_NAME).find(c.reason), std::string::npos) << read_text(APP_RUN_LOG_NAME);
    app_free_sync_mapping();
    plat_shm_close(&peer);
    std::filesystem::remove(APP_RUN_LOG_NAME);
    startup_options = StartupOptions{};
    plat_set_unattended(false);
  }
}

// The abort key in an unattended run: exit code -1 and the reason on the
// program's line of the run log, not the bare program name.
TEST_F(RunTest, AnAbortedUnattendedRunSaysSoInTheRunLog) {
  startup_options.unattended = 1;
  app_state.english_ui = 1;
  app_state.nc_path = "t.nc";
  ASSERT_NE(app_open_run_log(), nullptr);
  app_write_run_log("t.nc");
  app_abort_running_run();
  app_close_run_log();
  EXPECT_EQ(app_state.exit_code, -1);
  const std::string log = read_text(APP_RUN_LOG_NAME);
  EXPECT_NE(log.find("：t.nc - The run was aborted with the abort key; the work was not saved.\n"), std::string::npos) << log;
}

TEST_F(SyncRunTest, MapfileHandsOverEveryBlockAndWaitsForTheAcknowledgement) {
  start_mapping(SYNC_MAPFILE, 0, 0);
  StepBlock* s = peer_step();
  s->reserved[0] = 0xA5;  // never written by the system
  run_state.control_point[0] = 12.5;
  run_state.control_point[1] = -3.25;
  run_state.control_point[2] = 50;
  run_program(std::string(kFace) + "G01 Z-1. F300.\nX60.\nM30\n");
  ASSERT_EQ(run_state.paused, 1);
  EXPECT_EQ(run_state.wait_pending, 1);
  EXPECT_EQ(s->request, STEP_READY);
  EXPECT_EQ(s->nc_line, 1);  // "%" is the first line
  EXPECT_EQ(s->position_x, 12.5);
  EXPECT_EQ(s->position_y, -3.25);
  EXPECT_EQ(s->position_z, 50);
  // Without an acknowledgement nothing moves, and G is ignored.
  run_driver_pump(10);
  app_resume_run(run_driver_window());
  run_driver_pump(10);
  EXPECT_EQ(s->nc_line, 1);
  int acks = 0, last_line = 1;
  double z_before_cut = 0;
  while (run_state.run_mode != RUN_IDLE && acks < 50) {
    ASSERT_EQ(s->request, STEP_READY);
    EXPECT_GE(s->nc_line, last_line);
    last_line = s->nc_line;
    if (s->nc_line == 5) z_before_cut = s->position_z;  // before "G01 Z-1."
    s->request = STEP_ACKNOWLEDGED;
    ++acks;
    run_driver_pump(10);
  }
  EXPECT_EQ(run_state.run_mode, RUN_IDLE);
  EXPECT_EQ(s->request, STEP_ENDED);
  EXPECT_GE(acks, 6);
  EXPECT_EQ(z_before_cut, 5.0);
  EXPECT_EQ(s->reserved[0], 0xA5);
  EXPECT_NEAR(run_driver_height_at(58, 40), -1.0, 1e-4);
}

TEST_F(SyncRunTest, MapfileAbortWithTheEscCellTellsThePeer) {
  start_mapping(SYNC_MAPFILE, 0, 0);
  run_program(std::string(kFace) + "M30\n");
  ASSERT_EQ(run_state.paused, 1);
  // The abort key is ignored while the request is outstanding; the ESC cell aborts.
  app_abort_run(run_driver_window(), 1);
  EXPECT_EQ(run_state.paused, 1);
  app_abort_run(run_driver_window(), 0);
  EXPECT_EQ(run_state.run_mode, RUN_IDLE);
  EXPECT_EQ(peer_step()->request, STEP_ENDED);
}

TEST_F(SyncRunTest, AWaitMCodeInASynchronisedRunCreatesNoFileAndNeverStalls) {
  start_mapping(SYNC_LOCKSTEP, 1, 0);  // a lock-step "group" of one
  run_program(std::string(kFace) + "M100\nG01 Z-1. F300.\nM30\n");
  EXPECT_EQ(run_state.run_mode, RUN_IDLE);
  EXPECT_FALSE(std::filesystem::exists(path("probe.end")));
  EXPECT_NEAR(run_driver_height_at(50, 40), -1.0, 1e-4);
}

TEST_F(RunTest, WaitFileIsProbedByTimer5Every100ms) {
  run_program(std::string(kFace) + "M100\nG01 Z-1. F300.\nM30\n");
  ASSERT_EQ(run_state.paused, 1);
  ASSERT_EQ(run_state.wait_pending, 1);
  ASSERT_TRUE(std::filesystem::exists(path("probe.end")));
  PlatMessage msg;
  while (plat_peek_message(&msg, true)) plat_dispatch_message(msg);
  std::filesystem::remove(path("probe.end"));
  // Before the timer's period has passed the run stays paused ...
  plat_clock_advance(50);
  while (plat_peek_message(&msg, true)) plat_dispatch_message(msg);
  EXPECT_EQ(run_state.paused, 1);
  EXPECT_EQ(run_state.wait_pending, 1);
  // ... the tick at 100 ms sees the file gone and resumes it.
  plat_clock_advance(60);
  while (plat_peek_message(&msg, true)) plat_dispatch_message(msg);
  EXPECT_EQ(run_state.wait_pending, 0);
  EXPECT_EQ(run_state.run_mode, RUN_IDLE);
  EXPECT_NEAR(run_driver_height_at(50, 40), -1.0, 1e-4);
}

}  // namespace
