/*
 * Holds the constant tables behind the command language and the two lookups into them. FindCommand
 * turns a typed name into a kCommands row, whose id selects the command to run; DetailedHelp uses
 * the same id as an index into kDetailedHelp. Several names can share an id, so the help texts are
 * stored once per id and not once per row.
 */
#include "debugger/montexts.h"

#include <string>

namespace monitor {

// The 23 rows cover 18 ids, as help, go, trace, step and break each have a second name. An added
// row needs a larger kCommandCount, or the table does not compile. With fewer rows than the count,
// the remaining ones would have a null name, which FindCommand must not compare. A description
// with the ditto mark refers to the row above, so a short name has to stay right below its
// command.
const CommandEntry kCommands[kCommandCount] = {
    {CMD_HELP, "help", "ヘルプを表示"},
    {CMD_HELP, "?", "    〃"},
    {CMD_GO, "go", "実行"},
    {CMD_GO, "g", "    〃"},
    {CMD_TRACE, "trace", "トレース実行"},
    {CMD_TRACE, "t", "    〃"},
    {CMD_STEP, "step", "ステップ実行"},
    {CMD_STEP, "s", "    〃"},
    {CMD_STEP_ALL, "S", "    〃"},
    {CMD_BREAK, "break", "ブレークポイント設定"},
    {CMD_BREAK, "b", "    〃"},
    {CMD_READ, "read", "メモリを読込む"},
    {CMD_WRITE, "write", "メモリに書込む"},
    {CMD_FILL, "fill", "メモリを埋める"},
    {CMD_MOVE, "move", "メモリを移動"},
    {CMD_SEARCH, "search", "メモリを検索"},
    {CMD_OUT, "out", "ポート出力"},
    {CMD_LOADMEM, "loadmem", "ファイルからメモリに読込む"},
    {CMD_SAVEMEM, "savemem", "メモリからファイルに書込む"},
    {CMD_RESET, "reset", "TANPOPOをリセット"},
    {CMD_REG, "reg", "CPUレジスタを参照/設定"},
    {CMD_DISASM, "disasm", "逆アセンブル"},
    {CMD_SYMBOLS, "symbols", "シンボルファイルを読込む"},
};

namespace {

// Indexed by CommandId, so the order must follow the enum: entry 9 is the text for CMD_FILL. Ids
// start at 1, and the empty entry 0 fills the gap. Neighbouring string literals join into one
// text, so the comma alone ends an entry; losing one would merge two texts and shift all the later
// ones.
const char* const kDetailedHelp[] = {
    "",
    // 1
    "  help [<cmd>]\n"
    "    ヘルプを表示します\n"
    "    <cmd> ... ヘルプを表示したいコマンド\n"
    "              [omit]... 全コマンドの簡単なヘルプを表示します\n",
    // 2
    "  go\n"
    "    プログラムを実行します\n",
    // 3
    "  trace [#<steps>|<steps>]\n"
    "    execute program specityes times\n"
    "    [all omit]        ... trace some steps (previous steps)\n"
    "    #<steps>, <steps> ... step counts of trace  ( you can omit '#' )\n",
    // 4
    "  step [call][jp][rep]\n"
    "    execute program 1 time\n"
    "    [all omit] ... execute 1 step\n"
    "    call       ... not trace CALL instruction\n"
    "    jp         ... not trace DJNZ instruction\n"
    "    rep        ... not trace LD*R/CP*R/IN*R/OT*R instruction\n"
    "    CAUTION)\n"
    "         call/jp/rep are use break-point #10.\n",
    // 5
    "  S\n"
    "    'step all' と同じ   (stepを参照)\n",
    // 6
    "  break [<action>] <addr|port> [#<No>]\n"
    "  break CLEAR [#<No>]\n"
    "  break\n"
    "    ブレークポイントを設定します\n"
    "    [all omit]  ... 全てのブレークポイントを表示\n"
    "    <action>    ... set action of conditon PC|READ|WRITE|IN|OUT or CLEAR\n"
    "                    PC    ... break if PC reach addr\n"
    "                    READ  ... break if data is read\n"
    "                    WRITE ... break if data is written\n"
    "                    IN    ... break if data is input\n"
    "                    OUT   ... break if data is output\n"
    "                    CLEAR ... clear all break point\n"
    "                    [omit]... select PC\n"
    "    <addr|port> ... specify address or port\n"
    "                    if <action> is CLEAR, this argument is invalid\n"
    "    #<No>       ... number of break point. (#1..#10)\n"
    "                    [omit]... select #1\n"
    "                    CAUTION).. #10 is used by system\n",
    // 7
    "  read <addr>\n"
    "    メモリを読込みます\n"
    "    <addr> ... 指定アドレス\n",
    // 8
    "  write <addr> <data>\n"
    "    メモリに書込みます\n"
    "    <addr> ... 指定アドレス\n"
    "    <data> ... 書込むデータ\n",
    // 9
    "  fill <start-addr> <end-addr> <value>\n"
    "  fill <start-addr> #<size>    <value>\n"
    "    メモリを指定値で埋めます\n"
    "    <start-addr> ... 開始アドレス\n"
    "    <end-addr>   ... 終了アドレス\n"
    "    #<size>      ... サイズ\n"
    "    <value>      ... 書込む値\n",
    // 10
    "  move <src-addr> <end-addr> <dist-addr>\n"
    "  move <src-addr> #<size>    <dist-addr>\n"
    "    メモリを転送します\n"
    "    <src-addr>  ... 転送元開始アドレス\n"
    "    <end-addr>  ... 転送元終了アドレス\n"
    "    #<size>     ... 転送サイズ\n"
    "    <dist-addr> ... 転送先アドレス\n",
    // 11
    "  search [<value> [<start-addr> <end-addr>]]\n"
    "  search [<value> [<start-addr> #<size>]]\n"
    "    メモリを検索します\n"
    "    <value>      ... 検索値\n"
    "    <start-addr> ... 検索開始アドレス\n"
    "    <end-addr>   ... 検索終了アドレス\n"
    "    #<size>      ... 検索サイズ\n"
    "    [omit-all]   ... 前回の値または文字列を検索\n",
    // 12
    "  out <port> <data>\n"
    "    I/Oポートに出力します\n"
    "    <port> ... I/Oポートアドレス\n"
    "    <data> ... 出力データ\n",
    // 13
    "  loadmem <filename> <start-addr> <end-addr>\n"
    "  loadmem <filename> <start-addr> #<size>\n"
    "    ファイルからメモリにロードします\n"
    "    <filename>   ... ファイル名\n"
    "    <start-addr> ... ロード開始アドレス\n"
    "    <end-addr>   ... ロード終了アドレス\n"
    "    #<size>      ... ロードサイズ\n",
    // 14
    "  savemem <filename> <start-addr> <end-addr>\n"
    "  savemem <filename> <start-addr> #<size>\n"
    "    メモリイメージをファイルにセーブします\n"
    "    <filename>   ... ファイル名\n"
    "    <start-addr> ... セーブ開始アドレス\n"
    "    <end-addr>   ... セーブ終了アドレス\n"
    "    #<size>      ... セーブサイズ\n",
    // 15
    "  reset\n"
    "    TANPOPOをリセットし，アドレス 0000H から実行します\n",
    // 16
    "  reg <name> <value>\n"
    "    レジスタの値を参照，設定します\n"
    "    <name>     ... specity register name.\n"
    "                   AF|BC|DE|HL|AF'|BC'|DE'|HL'|IX|IY|SP|PC|I|R|IFF|IM\n"
    "    <value>    ... set value\n",
    // 17
    "  disasm [[<start-addr>][#<steps>]]\n"
    "    逆アセンブルします\n"
    "    [all omit]   ... PCレジスタアドレスから16ステップ分を逆アセンブルします\n"
    "    <start-addr> ... start-addr から逆アセンブルします\n"
    "                     [omit]... PCレジスタアドレス\n"
    "    #<steps>     ... 逆アセンブルするステップ数\n"
    "                     [omit]... 16ステップ\n",
    // 18
    "  symbols <filename>\n"
    "    シンボルファイルを読込みます (NAME EQU value の行)\n"
    "    <filename> ... ファイル名\n"
    "    読込んだシンボルは逆アセンブルに表示され、アドレスの代わりに使えます\n",
};
// 18 ids plus the empty entry make 19. This catches a missing or extra text but not two in the
// wrong order. It names the last id, as DetailedHelp does, so a command added after CMD_SYMBOLS
// has to be put in both places.
static_assert(sizeof kDetailedHelp / sizeof kDetailedHelp[0] == CMD_SYMBOLS + 1);

}  // namespace

// Letter case must count here because "s" and "S" are different commands: ExecuteLine turns the
// first into StepCommand(false) and the second into StepCommand(true). The result points into the
// constant table, so it stays valid and the caller does not free it.
const CommandEntry* FindCommand(std::string_view name) {
    for (const CommandEntry& c : kCommands)
        if (name == c.name) return &c;
    return nullptr;
}

// An id outside the table, such as 0 or 19, gives an empty text and not null, so the result can be
// printed without a check.
const char* DetailedHelp(int id) { return id >= CMD_HELP && id <= CMD_SYMBOLS ? kDetailedHelp[id] : ""; }

}  // namespace monitor
