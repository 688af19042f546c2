// The whole quest through the real binary: one scripted caller over seven
// calls, from a new player in London through Antigonia, the castle and the
// weird town to the Dracula's defeat and the victory lines in the news.
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <queue>
#include <set>
#include <string>
#include <vector>

#include "game/datafiles.h"
#include "game/mapwalk.h"
#include "game/player.h"
#include "game/shops.h"
#include "harness/harness.h"
#include "harness/mapwindow.h"
#include "platform/screen.h"

namespace {
using harness::DoorRun;

// The door's waits last this long in real time before its clock jumps; the
// caller answers well inside it, and the pauses nobody answers (trek days)
// cost no more than this.
constexpr int kGraceMs = 150;
// A key typed at once can reach the door before its "press a key" has
// dropped what was typed ahead.
constexpr useconds_t kTypingDelayUs = 20000;
// A door that sends nothing this long after a key has lost its caller.
constexpr int kSilenceMs = 15000;
// How long a walk waits after its marker for a fight to begin.
constexpr int kSettleMs = 60;

struct Reply {
  std::string prompt, keys;
};

// Fights and their pauses come whenever the dice say: answered wherever they
// appear. Every fight is won by attacking. The pauses take Enter: a space,
// "x" or "Q" that comes late would cut short the map drawn after the fight,
// and the walk reads its map off the screen.
const Reply kAnyTime[] = {
    {"<A>ttack", "A"},
    {"Press a key...", "\r"},
    {"Hit ENTER to proceed...", "\r"},
    {"You passed a level!!", "\r"},
};

std::string WithoutEscapes(const std::string& bytes, int& state) {
  std::string text;
  for (char ch : bytes) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (state == 0) {
      if (c == 0x1b)
        state = 1;
      else
        text += ch;
    } else if (state == 1) {
      state = c == '[' ? 2 : 0;
    } else if (c >= 0x40 && c <= 0x7e) {
      state = 0;
    }
  }
  return text;
}

// --- the maps, as the door draws them into the message window ----------------
ScreenModel RenderedScreen(const std::string& screen) {
  return harness::MapWindow(harness::ShippedScreen(screen));
}

MapCell CellOf(const ScreenModel& m, WalkPos p) {
  return {m.at(p.row, p.col).ch, m.at(p.row, p.col).attr};
}

const std::string kKeypad = "12346789";

// The first key of a shortest walk from a castle room to its exit.
char CastleKeyTowardsExit(const ScreenModel (&rooms)[3], int room, WalkPos from) {
  struct State {
    int room;
    WalkPos pos;
    bool operator<(const State& o) const {
      return std::tie(room, pos.row, pos.col) < std::tie(o.room, o.pos.row, o.pos.col);
    }
  };
  std::map<State, char> firstKey;
  std::queue<State> todo;
  State start{room, from};
  firstKey[start] = 0;
  todo.push(start);
  while (!todo.empty()) {
    State s = todo.front();
    todo.pop();
    for (char key : kKeypad) {
      WalkPos to = MoveMarker(s.pos, key);
      CellEffect e = CastleCell(CellOf(rooms[s.room - 1], to), s.room);
      if (e == CellEffect::Blocked) continue;
      char first = firstKey[s] != 0 ? firstKey[s] : key;
      if (e == CellEffect::Exit) return first;
      State next{RoomAfter(e, s.room), to};
      if (firstKey.emplace(next, first).second) todo.push(next);
    }
  }
  return 0;
}

// The first key of a shortest walk over the Dracula's land to its cell, doors
// opened with the key.
char DraculaKeyTowardsTheDracula(const ScreenModel& land, WalkPos from) {
  std::map<std::pair<int, int>, char> firstKey{{{from.row, from.col}, 0}};
  std::queue<WalkPos> todo;
  todo.push(from);
  while (!todo.empty()) {
    WalkPos p = todo.front();
    todo.pop();
    for (char key : kKeypad) {
      WalkPos to = MoveMarker(p, key);
      CellEffect e = DraculaCell(CellOf(land, to), true);
      char first = firstKey[{p.row, p.col}] != 0 ? firstKey[{p.row, p.col}] : key;
      if (e == CellEffect::Dracula) return first;
      if (e == CellEffect::Free && firstKey.emplace(std::make_pair(to.row, to.col), first).second)
        todo.push(to);
    }
  }
  return 0;
}

// --- the caller -------------------------------------------------------------------
// One call as the caller's terminal sees it: the screen the door drew, the
// text it sent without its escape sequences, and where the marker of a walk
// was last drawn.
class Caller {
 public:
  explicit Caller(DoorRun& door) : door_(door), fed_(door.output().size()) {}

  // Answers the plan's steps in order and the fights' prompts wherever they
  // come, until the plan is done.
  void Play(std::vector<Reply> plan) {
    size_t next = 0;
    while (next < plan.size()) {
      if (AnswerAnyTime(&plan[next])) {
        if (answeredPlanStep_) ++next;
        continue;
      }
      ASSERT_TRUE(ReadOn()) << "waiting for \"" << plan[next].prompt << "\"" << Tail();
    }
  }

  // Walks the map by the keypad: each key chosen from where the marker is
  // and what the screen shows, fights answered between keys, until `done`
  // appears. `ready`: the walk's instructions, shown before its first key.
  template <typename NextKey>
  void Walk(const std::string& ready, WalkPos start, NextKey nextKey, const std::string& done) {
    ASSERT_TRUE(WaitForText(ready)) << Tail();
    marker_ = start;
    for (int keys = 0;; ++keys) {
      ASSERT_LT(keys, 5000) << "the walk goes on for ever" << Tail();
      if (text_.find(done, from_) != std::string::npos) return;
      if (AnswerAnyTime(nullptr)) continue;
      // Whatever the door does after a key it does at once; a quiet line
      // means it waits for the next one.
      if (door_.ReadMore(kSettleMs)) {
        Take();
        continue;
      }
      ASSERT_TRUE(door_.running()) << Tail();
      char key = nextKey(screen_, marker_);
      ASSERT_NE(key, 0) << "no way on from " << marker_.row << "," << marker_.col << Tail();
      SendAndAwait(std::string(1, key));
    }
  }

  bool WaitForText(const std::string& text) {
    while (text_.find(text, from_) == std::string::npos)
      if (!ReadOn()) return false;
    return true;
  }

  const ScreenModel& screen() const { return screen_; }

  std::string Tail() const {
    return "\n--- the caller saw last:\n" + text_.substr(text_.size() > 1500 ? text_.size() - 1500 : 0) +
           "\n--- stderr:\n" + door_.errors();
  }

 private:
  // Answers the first prompt not yet answered, of the fights' or the plan's
  // next step; returns whether it answered one.
  bool AnswerAnyTime(const Reply* planStep) {
    answeredPlanStep_ = false;
    size_t best = std::string::npos;
    const Reply* reply = nullptr;
    for (const Reply& r : kAnyTime) {
      size_t at = text_.find(r.prompt, from_);
      if (at < best) best = at, reply = &r;
    }
    if (planStep != nullptr) {
      size_t at = text_.find(planStep->prompt, from_);
      if (at != std::string::npos && at <= best) {
        best = at, reply = planStep;
        answeredPlanStep_ = true;
      }
    }
    if (reply == nullptr) return false;
    from_ = best + reply->prompt.size();
    if (reply->keys.empty()) return true;  // a sign of where the door is, nothing to type
    usleep(kTypingDelayUs);
    SendAndAwait(reply->keys);
    return true;
  }

  // Every key the quest types gets an answer on the screen.
  void SendAndAwait(const std::string& keys) {
    door_.Send(keys);
    if (!door_.ReadMore(kSilenceMs)) {
      ADD_FAILURE() << "no answer to " << testing::PrintToString(keys) << Tail();
      return;
    }
    Take();
  }

  bool ReadOn() {
    if (!door_.ReadMore(kSilenceMs)) return false;
    Take();
    return true;
  }

  // Feeds what arrived into the screen, noting where the marker goes.
  void Take() {
    const std::string& out = door_.output();
    for (; fed_ < out.size(); ++fed_) {
      std::string_view byte(&out[fed_], 1);
      if (byte[0] == static_cast<char>(walk::kMarker)) marker_ = {screen_.row, screen_.col};
      renderer_.Feed(byte);
      text_ += WithoutEscapes(std::string(byte), escape_);
    }
  }

  DoorRun& door_;
  size_t fed_;
  ScreenModel screen_;
  AnsiRenderer renderer_{screen_};
  std::string text_;
  int escape_ = 0;
  size_t from_ = 0;
  bool answeredPlanStep_ = false;
  WalkPos marker_;
};

// The castle room the screen shows: the one whose map matches its message
// window best (the marker covers one cell).
int RoomOnScreen(const ScreenModel& screen, const ScreenModel (&rooms)[3]) {
  int best = 0, bestMatches = -1;
  for (int room = 1; room <= 3; ++room) {
    int matches = 0;
    for (int r = walk::kTop; r <= walk::kBottom; ++r)
      for (int c = walk::kLeft; c <= walk::kRight; ++c)
        matches += screen.at(r, c).ch == rooms[room - 1].at(r, c).ch;
    if (matches > bestMatches) best = room, bestMatches = matches;
  }
  return best;
}

class Quest : public ::testing::Test {
 protected:
  void SetUp() override {
    door.CopyGameData();
    harness::CopyBuiltDataTo(door.dir());
    door.WriteConfig("DOOR.SYS");
  }

  std::string Player() { return door.PathOf("users/MITH1234.dat"); }
  int16_t Number(int record) { return harness::PlayerNumber(Player(), record); }
  std::string Text(int record) { return harness::PlayerText(Player(), record); }

  // A new call from the board: its drop file, the door started at the
  // given time of the same day (the news stays today's).
  void Call(const std::string& time) {
    harness::DoorSysCaller caller;
    caller.minutesLeft = 120;
    door.WriteDoorSys(caller);
    harness::RunOptions options;
    options.clock = "2024-03-15 " + time;
    options.clockGraceMs = kGraceMs;
    options.seed = "7";
    door.Start({"DOOR.CFG", "/FD"}, options);
  }
  void EndOfCall(Caller& caller) {
    EXPECT_EQ(door.Wait(30000), 0) << caller.Tail();
    EXPECT_FALSE(door.Exists("LINTEL.ERR")) << door.ReadFile("LINTEL.ERR");
  }

  static std::vector<Reply> BackAgain() {
    return {{"RipTerm? (y/N): ", "n"}, {"to continue...", "\r"}};
  }
  static std::vector<Reply> Then(std::vector<Reply> a, const std::vector<Reply>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  }

  // The dearest goods the gold pays for.
  static int Best(const std::vector<ShopGoods>& goods, int gold) {
    int best = 0;
    for (size_t i = 0; i < goods.size(); ++i)
      if (goods[i].price <= gold && (best == 0 || goods[i].price >= goods[best - 1].price))
        best = static_cast<int>(i) + 1;
    return best;
  }

  DoorRun door;
  int weapon = 0;
};

TEST_F(Quest, FromANewPlayerInLondonToTheDraculasDefeat) {
  // 1. A new player, made as a caller makes one; earned gold arrives after.
  {
    Call("09:00:00");
    Caller caller(door);
    caller.Play({{"RipTerm? (y/N): ", "n"},
                 {"to continue...", "\r"},
                 {"(Y or N): ", "y"},
                 {"TOO long... ", "n"},
                 {"to Continue", "\r"},
                 {"Your selection: ", "Q"}});
    EndOfCall(caller);
    ASSERT_EQ(Text(field::kArea), "1");
  }
  WriteNumberField(Player(), field::kGold, 32767);

  // 2. London: the items the quest needs and the best weapon the gold buys.
  const std::pair<int, int> items[] = {{item::kTent, 1}, {item::kCompass, 1}, {item::kKey, 1},
                                       {item::kPick, 1}, {item::kRope, 1},    {item::kHerbs, 5},
                                       {item::kHerb2s, 5}};
  {
    ASSERT_EQ(Text(field::kArea), "1");
    int gold = Number(field::kGold);
    std::vector<ShopGoods> goods = ReadShopList(door.PathOf(kItemsFile), kItemGoods);
    std::vector<Reply> plan = Then(BackAgain(), {{"Your selection: ", "I"}});
    for (const auto& [number, count] : items) {
      gold -= goods[number - 1].price * count;
      plan.push_back({"Q to quit: ", std::to_string(number) + "\r"});
      if (number == item::kHerbs || number == item::kHerb2s)
        plan.push_back({"prefer? ", std::to_string(count) + "\r"});
      plan.push_back({"of that item.", "\r"});
    }
    weapon = Best(ReadShopList(door.PathOf(kWeaponsFile), kWeaponGoods), gold);
    ASSERT_GT(weapon, 1) << "no weapon to buy with " << gold << " gold";
    Call("10:00:00");
    Caller caller(door);
    caller.Play(Then(plan, {{"Q to quit: ", "Q\r"},
                            {"Your selection: ", "W"},
                            {"to Continue", "\r"},
                            {"Q to quit: ", std::to_string(weapon) + "\r"},
                            {"Agreed? (y/N): ", "y"},
                            {"Your selection: ", "Q"}}));
    EndOfCall(caller);
    for (int record : {field::kHasTent, field::kHasCompass, field::kHasKey, field::kHasPick,
                       field::kHasRope})
      EXPECT_EQ(Number(record), 1) << record;
    EXPECT_EQ(Number(field::kHerbs), 5);
    EXPECT_EQ(Number(field::kWeaponNumber), weapon);
    EXPECT_EQ(Text(field::kStrength), std::to_string(weapon * weapon * weapon));
  }
  WriteNumberField(Player(), field::kGold, 32767);

  // 3. London again: the armour and shield that keep every blow off, and the
  // trek with the compass.
  {
    ASSERT_EQ(Text(field::kArea), "1");
    std::vector<ShopGoods> armour = ReadShopList(door.PathOf(kArmourFile), kArmourGoods);
    std::vector<ShopGoods> shields = ReadShopList(door.PathOf(kShieldsFile), kShieldGoods);
    // The most pieces together, the cheapest of those; a new player's "0"
    // reads as armour 1 already worn.
    int bestArmour = 0, bestShield = 0;
    for (int a = 2; a <= kArmourGoods; ++a)
      for (int s = 1; s <= kShieldGoods; ++s) {
        int cost = armour[a - 1].price + shields[s - 1].price;
        if (cost > Number(field::kGold)) continue;
        int bestCost = bestArmour == 0 ? 0 : armour[bestArmour - 1].price + shields[bestShield - 1].price;
        if (bestArmour == 0 || a + s > bestArmour + bestShield ||
            (a + s == bestArmour + bestShield && cost < bestCost))
          bestArmour = a, bestShield = s;
      }
    ASSERT_GT(bestArmour, 0);
    Call("11:00:00");
    Caller caller(door);
    caller.Play(Then(BackAgain(), {{"Your selection: ", "A"},
                                   {"Q to quit: ", std::to_string(bestArmour) + "\r"},
                                   {"Agreed? (y/N): ", "y"},
                                   {"Your selection: ", "A"},
                                   {"Q to quit: ", "S\r"},
                                   {"Q to quit: ", std::to_string(bestShield) + "\r"},
                                   {"Your selection: ", "C"},
                                   {"Welcome to Antigonia?", ""},
                                   {"Your selection: ", "Q"}}));
    EndOfCall(caller);
    int pieces = bestArmour + bestShield;
    EXPECT_EQ(Text(field::kDefence), std::to_string(pieces * pieces * pieces));
  }

  // 4. Antigonia: a night in the tent, the boulder picked through, the trek.
  {
    ASSERT_EQ(Text(field::kArea), "2");
    Call("12:00:00");
    Caller caller(door);
    caller.Play(Then(BackAgain(), {{"Welcome to Antigonia?", ""},
                                   {"Your selection: ", "T"},
                                   {"refreshed.", ""},
                                   {"to continue.", "x"},
                                   {"Your selection: ", "C"},
                                   {"press a key...", "x"},
                                   {"oh clumsy one: ", "U"},
                                   {"if you feel ambitious.", "x"},
                                   {"through the mountain.", ""},
                                   {"Your selection: ", "Q"}}));
    EndOfCall(caller);
  }

  // 5. The castle: walked room to room to its exit.
  {
    ASSERT_EQ(Text(field::kArea), "3");
    Call("13:00:00");
    Caller caller(door);
    caller.Play(Then(BackAgain(), {{"through the mountain.", ""}, {"Your selection: ", "M"}}));
    static const ScreenModel rooms[3] = {RenderedScreen("3a.ans"), RenderedScreen("3b.ans"),
                                         RenderedScreen("3c.ans")};
    caller.Walk(
        "number 5 are operative.", {walk::kCastleStartRow, walk::kStartCol},
        [&](const ScreenModel& screen, WalkPos marker) {
          return CastleKeyTowardsExit(rooms, RoomOnScreen(screen, rooms), marker);
        },
        "Where the heck is this?");
    caller.Play({{"Your selection: ", "Q"}});
    EndOfCall(caller);
  }

  // 6. The weird town: the bridge mended with the rope, the trek into the
  // Dracula's land, a retreat and the call ends from the town's menu.
  {
    ASSERT_EQ(Text(field::kArea), "4");
    Call("14:00:00");
    Caller caller(door);
    caller.Play(Then(BackAgain(), {{"Where the heck is this?", ""},
                                   {"Your selection: ", "C"},
                                   {"<G>o back", "R"},
                                   {"carry on...", "x"},
                                   {"(Including DIAGONALS!)", "Q"},
                                   {"wierd town.", "x"},
                                   {"Your selection: ", "Q"}}));
    EndOfCall(caller);
  }

  // 7. The Dracula's land: through a door with the key to the Dracula.
  {
    ASSERT_EQ(Text(field::kArea), "5");
    Call("15:00:00");
    Caller caller(door);
    caller.Play(BackAgain());
    static const ScreenModel land = RenderedScreen("5.ans");
    caller.Walk(
        "(Including DIAGONALS!)", {walk::kDraculaStartRow, walk::kStartCol},
        [&](const ScreenModel&, WalkPos marker) { return DraculaKeyTowardsTheDracula(land, marker); },
        "Enjoy thy glory");
    caller.Play({{"Enjoy thy glory", "x"}, {"Watch for the sequel to Morrowvane!", "x"}});
    EndOfCall(caller);
  }

  const std::string e = "\x1b";
  const std::vector<std::string> victory = {
      e + "[0;1;32mJohnny has DEFEATED the MIGHTY dracula!",
      e + "[0;32mAll praise to he, the mighty slayer of the murderer!",
      e + "[0;31mAll warriors do not lose hope... there is word of another dracula on the",
      e + "[0;31mmountainside..."};
  std::vector<std::string> news = harness::SplitLines(door.ReadFile("tdynews.ans"));
  ASSERT_GE(news.size(), victory.size()) << door.ReadFile("tdynews.ans");
  EXPECT_EQ(std::vector<std::string>(news.end() - 4, news.end()), victory);
  // The day's paper kept every call's news.
  EXPECT_NE(door.ReadFile("tdynews.ans").find("Johnny left London today on a trek"),
            std::string::npos);
  EXPECT_EQ(Text(field::kArea), "5");
}

}  // namespace
