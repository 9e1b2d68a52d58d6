/*
 * Drives the keyboard through host key events and through bits written straight into the live
 * matrix, and checks what reaches the sub-CPU. Presses and joystick bytes take effect at
 * ScanMatrix, which reports whether anything changed and makes at most one key request.
 * KeyRig::Taken reads that request and then resets the sub-CPU, so a test scans first and takes
 * next, and the following scan starts with no request pending. Further tests cover the mode
 * latches, blocked presses, saved state and events sent from a second thread.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "peripherals/keytable6.h"
#include "persistence/ini.h"
#include "support/peripherals_fixture.h"
#include "support/test_machine.h"

namespace {

namespace fs = std::filesystem;

struct KeyRig : TestMachine {
    explicit KeyRig(bool mk2 = true) : TestMachine(mk2 ? 62 : 60) { key->SetKeyTable(DefaultKeyMap()); }
    // Presses (or releases) the key at a matrix position directly in the live matrix.
    void Matrix(int pos, bool down) {
        // The high digit of pos is the row, the low digit the bit, and a low bit means down. A at
        // 0x12 clears bit 2 of row 1, so FF becomes FB.
        BYTE* m = key->GetLiveMatrix();
        if (down)
            m[pos >> 4] &= ~(1 << (pos & 15));
        else
            m[pos >> 4] |= 1 << (pos & 15);
    }
    // The request the last scan made, as (IntrFlag, KeyCode), then a fresh sub-CPU.
    std::pair<int, int> Taken() {
        // Both values are read before Reset, which would wipe them.
        auto r = std::make_pair(sub->GetIntrFlag(), int(sub->GetKeyCode()));
        sub->Reset();
        return r;
    }
};

// Matrix positions in row 0, for use with Matrix().
constexpr int SHIFT = 0x02, CTRL = 0x01, GRAPH = 0x03;

// Positions the every-column test leaves out: ten single ones and the whole of row 0, where the
// modifiers sit.
bool IsSpecial(int pos) {
    return pos == 0x36 || pos == 0x46 || pos == 0x56 || pos == 0x66 || pos == 0x76 || pos == 0x90 || pos == 0x95 ||
           pos == 0x96 || pos == 0x93 || pos == 0x81 || pos < 0x10;
}

// Every ordinary key in every column: the modifiers and modes that select the column, a press,
// the code and request the sub-CPU got, a release.
TEST(Key6, EveryOrdinaryKeyInEveryColumn) {
    KeyRig r;
    struct Column {
        int col;
        int modifier;  // matrix position held, or -1
        bool kana, katakana;
        int request;  // IntrFlag bit for a non-zero code
    };
    // The katakana columns need kana on as well as katakana. GRAPH is the one column here whose
    // codes arrive as a special key request.
    const Column columns[] = {
        {KC_NORMAL, -1, false, false, SUB6::IR_KEY},           {KC_SHIFT, SHIFT, false, false, SUB6::IR_KEY},
        {KC_GRAPH, GRAPH, false, false, SUB6::IR_SPECIAL_KEY}, {KC_HIRAGANA, -1, true, false, SUB6::IR_KEY},
        {KC_HIRAGANA_SHIFT, SHIFT, true, false, SUB6::IR_KEY}, {KC_KATAKANA, -1, true, true, SUB6::IR_KEY},
        {KC_KATAKANA_SHIFT, SHIFT, true, true, SUB6::IR_KEY},  {KC_CTRL, CTRL, false, false, SUB6::IR_KEY},
    };
    int checked = 0;
    for (const auto& l : ReadKeyFixture()) {
        if (IsSpecial(l.pos)) continue;
        for (const Column& c : columns) {
            SCOPED_TRACE(::testing::Message() << l.name << " column " << c.col);
            // The modes can only be toggled and carry over from the column before, so each is
            // compared first and flipped only when it differs.
            if (r.key->IsKana() != c.kana) r.key->ToggleKana();
            if (r.key->IsKatakana() != c.katakana) r.key->ToggleKatakana();
            if (c.modifier >= 0) r.Matrix(c.modifier, true);
            // Modifier and key are both down before the one scan, so the scan picks the column
            // with the modifier already held.
            r.Matrix(l.pos, true);
            EXPECT_TRUE(r.key->ScanMatrix());
            const auto [flag, code] = r.Taken();
            // A zero in the fixture means the key has no code in this column; the scan still
            // reports a change.
            if (l.code[c.col]) {
                EXPECT_EQ(flag, c.request);
                EXPECT_EQ(code, l.code[c.col]);
            } else {
                EXPECT_EQ(flag, 0) << "no code, nothing sent";
            }
            r.Matrix(l.pos, false);
            if (c.modifier >= 0) r.Matrix(c.modifier, false);
            EXPECT_TRUE(r.key->ScanMatrix());
            EXPECT_EQ(r.Taken().first, 0) << "a release sends nothing";
            checked++;
        }
    }
    // Guards against a fixture that is read short: of its 88 keys 13 are special, which leaves 75,
    // each tried in 8 columns.
    EXPECT_EQ(checked, 75 * 8);
}

TEST(Key6, FunctionAndModeKeys) {
    KeyRig r;
    struct Case {
        int hostkey;
        bool shift;
        int flag, code;
        int indicators;  // after the press
    };
    // The rows run in order on one machine, so the indicators carry over. Bit 0 is hiragana, bit 1
    // katakana and bit 2 CAPS: KANA gives 1, SHIFT+PAGE turns it into 2 and back into 1, KANA
    // clears it, CAPS gives 4, MODE leaves it and CAPS clears it.
    const Case cases[] = {
        {K_F1, false, SUB6::IR_SPECIAL_KEY, 0xF0, 0},
        {K_F1, true, SUB6::IR_SPECIAL_KEY, 0xF5, 0},
        {K_F5, true, SUB6::IR_SPECIAL_KEY, 0xF9, 0},
        {K_PAGEUP, false, SUB6::IR_KEY, 0xFE, 0},              // PAGE alone is an ordinary key
        {K_PAUSE, false, SUB6::IR_SPECIAL_KEY, 0xFE, 1},       // KANA: hiragana
        {K_PAGEUP, true, SUB6::IR_SPECIAL_KEY, 0xFC, 2},       // SHIFT+PAGE: katakana
        {K_PAGEUP, true, SUB6::IR_SPECIAL_KEY, 0xFC, 1},       // and back
        {K_PAUSE, false, SUB6::IR_SPECIAL_KEY, 0xFE, 0},       // KANA off
        {K_SCROLLLOCK, false, SUB6::IR_SPECIAL_KEY, 0xFB, 4},  // CAPS
        {K_PAGEDOWN, false, SUB6::IR_SPECIAL_KEY, 0xFD, 4},    // MODE
        {K_SCROLLLOCK, false, SUB6::IR_SPECIAL_KEY, 0xFB, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(HostKeyName(c.hostkey));
        if (c.shift) r.key->UpdateKey(K_LSHIFT, true);
        r.key->UpdateKey(c.hostkey, true);
        r.key->ScanMatrix();
        EXPECT_EQ(r.Taken(), std::make_pair(c.flag, c.code));
        EXPECT_EQ(r.key->GetIndicators(), c.indicators);
        // Key and SHIFT are released and scanned before the next row, so that row's press is a new
        // one with its own modifier.
        r.key->UpdateKey(c.hostkey, false);
        r.key->UpdateKey(K_LSHIFT, false);
        r.key->ScanMatrix();
        r.Taken();
    }
}

TEST(Key6, StopKey) {
    KeyRig r;
    for (bool kana : {false, true}) {
        if (r.key->IsKana() != kana) r.key->ToggleKana();
        // STOP gives the same request in both kana modes and with no modifier, SHIFT or GRAPH;
        // only CTRL, tried below, holds it back.
        for (int modifier : {-1, SHIFT, GRAPH}) {
            SCOPED_TRACE(::testing::Message() << "kana " << kana << " modifier " << modifier);
            if (modifier >= 0) r.Matrix(modifier, true);
            r.key->UpdateKey(K_END, true);
            r.key->ScanMatrix();
            EXPECT_EQ(r.Taken(), std::make_pair(int(SUB6::IR_SPECIAL_KEY), 0xFA));
            EXPECT_FALSE(r.key->IsStop());
            r.key->UpdateKey(K_END, false);
            if (modifier >= 0) r.Matrix(modifier, false);
            r.key->ScanMatrix();
        }
    }
    // The loop ends with kana on; this switches it off again.
    r.key->ToggleKana();
    // With CTRL nothing is sent and the STOP latch stays.
    r.key->UpdateKey(K_LCTRL, true);
    r.key->UpdateKey(K_END, true);
    r.key->ScanMatrix();
    EXPECT_EQ(r.Taken().first, 0);
    EXPECT_TRUE(r.key->IsStop());
    r.key->UpdateKey(K_LCTRL, false);
    r.key->UpdateKey(K_END, false);
    // This scan takes in the releases only. The latch survives it, as the next press shows.
    r.key->ScanMatrix();
    // The latch turns the next key into a STOP request.
    r.key->UpdateKey(K_A, true);
    r.key->ScanMatrix();
    EXPECT_EQ(r.Taken(), std::make_pair(int(SUB6::IR_SPECIAL_KEY), 0xFA));
    EXPECT_FALSE(r.key->IsStop());
}

TEST(Key6, OneKeyPerScanAndNoKeyFromAShortPress) {
    KeyRig r;
    // Same frame: A (row 1) and S (row 2) and W (row 2, bit 1): S wins, the others are lost.
    r.key->UpdateKey(K_A, true);
    r.key->UpdateKey(K_W, true);
    r.key->UpdateKey(K_S, true);
    EXPECT_TRUE(r.key->ScanMatrix());
    EXPECT_EQ(r.Taken().second, 'w') << "row 2 bit 1 beats row 1 bit 2 and row 2 bit 2";
    EXPECT_FALSE(r.key->ScanMatrix()) << "held keys: no change";
    EXPECT_EQ(r.Taken().first, 0);
    for (int k : {K_A, K_W, K_S}) r.key->UpdateKey(k, false);
    EXPECT_TRUE(r.key->ScanMatrix());

    // Pressed and released between two scans: a change, but nothing sent.
    r.key->UpdateKey(K_Q, true);
    r.key->UpdateKey(K_Q, false);
    // The matrix is back to all keys up, as at the last scan, yet the scan reports a change.
    // Comparing the two matrices alone would not show it.
    EXPECT_TRUE(r.key->ScanMatrix());
    EXPECT_EQ(r.Taken().first, 0);

    // Host key repeat: every repeated press is a new key.
    r.key->UpdateKey(K_Q, true);
    r.key->ScanMatrix();
    EXPECT_EQ(r.Taken().second, 'q');
    // Q is still down and its matrix bit does not move, so the second request can only come from
    // the press event itself.
    r.key->UpdateKey(K_Q, true);
    r.key->ScanMatrix();
    EXPECT_EQ(r.Taken().second, 'q');

    // Modifiers alone are no change.
    r.key->UpdateKey(K_Q, false);
    r.key->ScanMatrix();
    r.key->UpdateKey(K_LSHIFT, true);
    EXPECT_FALSE(r.key->ScanMatrix());
}

TEST(Key6, PC6001HasNoModeAndCapsKeys) {
    KeyRig r(false);
    for (int k : {K_PAGEDOWN, K_SCROLLLOCK}) {
        r.key->UpdateKey(k, true);
        // On this model the two keys have no matrix position, so a press leaves the matrix alone
        // and the scan sees no change.
        EXPECT_FALSE(r.key->ScanMatrix());
        EXPECT_EQ(r.Taken().first, 0);
    }
    EXPECT_EQ(r.key->GetIndicators(), 0);
    // Position 0 stands for a host key that is not on the matrix.
    EXPECT_EQ(r.key->PositionOf(K_SCROLLLOCK), 0);
    EXPECT_EQ(r.key->PositionOf(K_A), 0x12);
}

TEST(Key6, KeyMapFromTheConfiguration) {
    KeyRig r;
    // F6 gets X, and K6_UNKNOWN takes A off the matrix. The pairs with -5 and 200 are out of range
    // and skipped without ending the table, so B keeps its default 0x53. K_LAST ends it, so C
    // stays at 0x33 and never becomes Z.
    const KeyMapEntry custom[] = {{K_F6, K6_X}, {K_A, K6_UNKNOWN}, {-5, K6_Y}, {K_B, 200}, {K_LAST, 0}, {K_C, K6_Z}};
    r.key->SetKeyTable(custom);
    EXPECT_EQ(r.key->PositionOf(K_F6), 0x23);
    EXPECT_EQ(r.key->PositionOf(K_A), 0);
    EXPECT_EQ(r.key->PositionOf(K_B), 0x53) << "an out-of-range pair is skipped";
    EXPECT_EQ(r.key->PositionOf(K_C), 0x33) << "nothing after the end pair";
    r.key->UpdateKey(K_F6, true);
    // Host codes outside the table are ignored; the scan below still finds just the X.
    r.key->UpdateKey(-1, true);
    r.key->UpdateKey(500, true);
    r.key->ScanMatrix();
    EXPECT_EQ(r.Taken().second, 'x');
}

TEST(Key6, JoystickBytesAndGameKeys) {
    KeyRig r;
    EXPECT_EQ(r.key->GetJoyState(0), 0xFF);
    r.key->SetJoyState(0xFA, 0xEF);
    EXPECT_EQ(r.key->GetJoyState(0), 0xFF) << "reaches the scan copy at the next scan";
    EXPECT_TRUE(r.key->ScanMatrix());
    EXPECT_EQ(r.key->GetJoyState(0), 0xFA);
    EXPECT_EQ(r.key->GetJoyState(1), 0xEF);
    // Index 3 gives the second joystick's byte, just as 1 does.
    EXPECT_EQ(r.key->GetJoyState(3), 0xEF);
    EXPECT_FALSE(r.key->ScanMatrix());
    EXPECT_EQ(r.Taken().first, 0) << "joysticks send no key";

    r.key->UpdateKey(K_LSHIFT, true);
    r.key->UpdateKey(K_UP, true);
    r.key->UpdateKey(K_END, true);
    r.key->ScanMatrix();
    // Here a set bit means pressed, the opposite of the matrix and the joystick bytes: SHIFT, up
    // and STOP together give three set bits.
    EXPECT_EQ(r.key->GetGameKeys(), 0x07);
}

TEST(Key6, BlockedPressesStillRelease) {
    KeyRig r;
    r.key->UpdateKey(K_A, true);
    r.key->SetJoyState(0xFE, 0xFF);
    r.key->ScanMatrix();
    r.Taken();
    r.key->SetBlockPresses(true);
    r.key->UpdateKey(K_B, true);
    r.key->UpdateKey(K_A, false);
    r.key->SetJoyState(0xFB, 0xFF);  // up released, left pressed: only the release counts
    EXPECT_TRUE(r.key->ScanMatrix());
    EXPECT_EQ(r.Taken().first, 0);
    // A is at 0x12 and B at 0x53, so rows 1 and 5 show the release taken and the press dropped.
    EXPECT_EQ(r.key->GetScanCopy()[1], 0xFF) << "A is up";
    EXPECT_EQ(r.key->GetScanCopy()[5], 0xFF) << "B was not pressed";
    // The byte was FE with bit 0 low, and FB asks for bit 0 high and bit 2 low. Only the rise of
    // bit 0 is let through, which gives FF.
    EXPECT_EQ(r.key->GetJoyState(0), 0xFF);
    r.key->SetBlockPresses(false);
    r.key->UpdateKey(K_B, true);
    r.key->ScanMatrix();
    EXPECT_EQ(r.Taken().second, 'b');
}

TEST(Key6, ReleaseAllAfterAReplayLeavesNoKeyDown) {
    KeyRig r;
    // A replay writes its matrix after the scan; the next scan finds these keys down.
    BYTE* m = r.key->GetLiveMatrix();
    // These writes go around UpdateKey, so no press event stands behind them. ReleaseAllKeys must
    // therefore clear the matrix itself and not just undo known presses.
    m[1] = 0xFB;  // A
    m[14] = 0xF0;
    r.key->ScanMatrix();
    r.Taken();
    r.key->ReleaseAllKeys();
    // The release counts as one change; the scan after the row check finds nothing further.
    EXPECT_TRUE(r.key->ScanMatrix());
    EXPECT_EQ(r.Taken().first, 0);
    for (int i = 0; i < 16; i++) EXPECT_EQ(r.key->GetScanCopy()[i], 0xFF) << i;
    EXPECT_FALSE(r.key->ScanMatrix());
}

// The main thread hands key events over while the emulation thread scans: every release
// arrives, and no event is lost or torn.
TEST(Key6, KeyEventsFromAnotherThread) {
    KeyRig r;
    std::atomic<bool> done{false};
    // How many presses a scan catches depends on thread timing, so the number is not checked.
    int presses_seen = 0;
    std::thread main_thread([&] {
        for (int i = 0; i < 20000; i++) {
            // Runs through the 26 letters, which relies on their host codes following one another
            // from K_A.
            const int k = K_A + i % 26;
            r.key->UpdateKey(k, true);
            if (i % 7 == 0) r.key->SetJoyState(static_cast<BYTE>(i), 0xFF);
            r.key->UpdateKey(k, false);
        }
        // Each press in the loop has its release, and this frees both joysticks, so the final
        // state is all FF whatever the scans in between caught.
        r.key->SetJoyState(0xFF, 0xFF);
        done = true;
    });
    while (!done) {
        r.key->ScanMatrix();
        if (r.sub->GetIntrFlag()) presses_seen++;
        r.sub->Reset();
    }
    main_thread.join();
    // The loop can end with events handed over after its last scan. After the join no more can
    // come, so one scan must take in the rest.
    r.key->ScanMatrix();
    for (int i = 0; i < 16; i++) EXPECT_EQ(r.key->GetScanCopy()[i], 0xFF) << "row " << i;
    EXPECT_FALSE(r.key->ScanMatrix());
    (void)presses_seen;
}

TEST(Key6, SaveStateRoundTrip) {
    // The file holds just an empty section and is closed at the end of the statement that writes
    // it, before Read opens it. Saving and loading then both go through the same cIni object.
    const fs::path file = fs::path(HARUNOKI_TEST_BINARY_DIR) / "key_doko.ini";
    { std::ofstream(file) << "[KEY]\n"; }
    cIni ini;
    ASSERT_TRUE(ini.Read(file.string()));

    KeyRig a;
    a.key->ToggleKana();
    a.key->UpdateKey(K_Z, true);
    a.key->SetJoyState(0xF5, 0xFF);
    a.key->ScanMatrix();
    ASSERT_TRUE(a.key->DokoSave(&ini));
    std::string text;
    ASSERT_TRUE(ini.GetString("KEY", "P6Matrix", text, ""));
    EXPECT_EQ(text.size(), 64u);
    // Z is the only key down, and F7 is FF with bit 3 low.
    EXPECT_EQ(text.substr(0, 4), "FFF7");

    KeyRig b;
    ASSERT_TRUE(b.key->DokoLoad(&ini));
    EXPECT_TRUE(b.key->IsKana());
    EXPECT_EQ(b.key->GetJoyState(0), 0xF5);
    // The state of the last scan is loaded along with the live one; otherwise Z and the joystick
    // would look like fresh changes here.
    EXPECT_FALSE(b.key->ScanMatrix()) << "the loaded previous state matches";

    // Four digits are too few for the matrix, so the load fails. ON_KANA is changed as well, to
    // show that a failed load does not touch the kana mode.
    ini.PutValue("KEY", nullptr, "P6Mtrx", "FFFF");
    ini.PutValue("KEY", nullptr, "ON_KANA", "No");
    EXPECT_FALSE(b.key->DokoLoad(&ini)) << "short matrix string";
    EXPECT_TRUE(b.key->IsKana());
    EXPECT_FALSE(b.key->DokoLoad(nullptr));
}

TEST(Key6, InitClearsTheLatchesAndSetsKeyRepeat) {
    KeyRig r;
    // Stays -1 until the hook is called, which tells no call apart from a call with 0.
    int repeat = -1;
    r.key->SetKeyRepeatHook([&](int ms) { repeat = ms; });
    r.key->ToggleKana();
    r.key->Init(0);
    EXPECT_FALSE(r.key->IsKana());
    EXPECT_EQ(repeat, -1) << "0 leaves the host's repeat off";
    r.key->Init(60);
    EXPECT_EQ(repeat, 60);
    EXPECT_EQ(r.key->GetKeyRepeat(), 60);
}

}  // namespace
