/*
 * Reads the exporter's command line into Options and holds the kind names and the usage text.
 * Words are taken left to right: the known options come first, any other word starting with a dash
 * is refused, the first plain word names the kind and every later one is a file. The first error
 * ends parsing with its message and no options. After the loop, help is answered before the kind
 * is required and before the check that --root and files are not both given.
 */
#include "export/export_options.h"

#include "platform/command_line.h"

namespace halcyr::exporter {

const char* kind_name(Kind kind)
{
    // There is no default, so a value outside the five enumerators gives "?".
    switch (kind) {
    case Kind::History: return "history";
    case Kind::LongTerm: return "long-term";
    case Kind::ShortTerm: return "short-term";
    case Kind::Graph: return "graph";
    case Kind::Journal: return "journal";
    }
    return "?";
}

std::optional<Kind> kind_from_name(std::string_view name)
{
    // Names are matched through kind_name, so each is spelled once; matching is exact, so
    // "History" is refused.
    for (Kind kind : { Kind::History, Kind::LongTerm, Kind::ShortTerm, Kind::Graph, Kind::Journal })
        if (name == kind_name(kind))
            return kind;
    return std::nullopt;
}

OptionsResult parse_options(std::span<const std::string_view> args)
{
    Options o;
    // A failure carries no options, only the reason.
    auto fail = [](std::string why) { return OptionsResult { std::nullopt, std::move(why) }; };
    std::optional<Kind> kind;
    bool root_given = false;

    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view arg = args[i];
        const platform::OptionWord word = platform::split_option_word(arg);
        const std::string_view name = word.name;
        // An empty value counts as missing, so an accepted --root or --out never holds an empty
        // string.
        auto value = [&](std::string& into) -> bool {
            std::optional<std::string_view> v = platform::option_value(word, args, i);
            if (!v || v->empty())
                return false;
            into = std::string(*v);
            return true;
        };

        // --help only sets a flag and parsing goes on, so an unknown option, a missing value or an
        // unknown kind later still fails; only the checks after the loop are skipped.
        if (name == "--help" || name == "-h") {
            o.help = true;
        } else if (name == "--json") {
            // Repeating --json or --help changes nothing beyond the first.
            o.json = true;
        } else if (name == "--root") {
            // A second --root replaces the first; the same holds for --out.
            if (!value(o.root))
                return fail("--root needs a folder");
            root_given = true;
        } else if (name == "--out") {
            // Only the name is stored here; no check against the inputs or the panel's stores is
            // made in this function.
            if (!value(o.out))
                return fail("--out needs a file name");
        } else if (arg.starts_with("-") && arg != "-") {
            return fail("unknown option " + std::string(arg));
        } else if (!kind) {
            kind = kind_from_name(arg);
            if (!kind)
                return fail("unknown data \"" + std::string(arg) + "\": say history, long-term, short-term, graph or journal");
        } else {
            // Files are kept in the order given.
            o.files.emplace_back(arg);
        }
    }
    // Help returns before a kind is required, so "--help" alone succeeds, with o.kind left as
    // Options sets it.
    if (o.help)
        return { o, {} };
    // Without a kind nothing else is checked, so "--root dir" alone fails here rather than at the
    // check below.
    if (!kind)
        return fail("say which data to export: history, long-term, short-term, graph or journal");
    // root_given records that --root was seen; giving neither --root nor files is accepted.
    if (root_given && !o.files.empty())
        return fail("give either --root or files, not both");
    o.kind = *kind;
    return { o, {} };
}

std::string usage_text()
{
    // The text is returned whole as one raw string literal, so its line breaks and indentation
    // come out as written, and it ends with a newline.
    return R"usage(Usage: halcyr-export history|long-term|short-term|graph|journal [--root DIR | FILE...] [--json] [--out FILE]

Turns the panel's stored data into CSV (a header line, then one row per
record) or, with --json, JSON lines (one object per record, keys as the CSV
header). Values are in the units the panel shows, with the unit in the
column name: temperatures at the inlet and discharge and moisture in
tenths become 105.5 and 15.5.

Data:
  history      the shutdown history: the panel's ShutdownHistoryDB, or the
               DryerShutdownHistory.txt the panel copies to the USB card
  long-term    the long-term data log: LongTermDataLog.dat on the panel,
               LongTermDataLogYY_MM_DD_HH_MM_SS.DAT on the card
  short-term   the short-term data log: DATA_LOG_24HRYY_MM_DD_HH_MM_SS.DAT
  graph        the graph data log: GRAPH_DATA_LOG_24HRYY_MM_DD_HH_MM_SS.DAT
  journal      the change journal: every change the panel asked the dryer
               for (the panel's ChangeJournalDB), oldest first: the value
               the dryer reported before and the one requested, in the
               dryer's own units (whole degrees F, tenths, minutes:seconds,
               flags in hex) and as bytes, when it was requested, first
               sent and confirmed, and its outcome: confirmed, superseded
               (a later change replaced it before the echo), unconfirmed
               (the link was lost or the panel stopped before the echo),
               sent (a command the dryer does not echo) or pending

Where to read:
  --root DIR   a panel root (the folder that holds "Hard Disk"), read as
               the panel does; without --root and without files, the
               default root ~/.local/share/halcyr-dryer ($XDG_DATA_HOME)
  FILE...      files copied from the panel, exported in the order given
  --out FILE   write there (replaced whole) instead of standard output
  --json       JSON lines instead of CSV

Dates:
  History and journal rows carry their date and time; a stored time that
  cannot be read is exported empty (null in JSON) and counted, never
  replaced by a made-up one.
  Short-term and graph records carry month, day and time of day but no
  year. The first record takes the year that puts it nearest to the moment
  in the file's name (when the file was started); each record after it
  takes the year that puts it nearest to the record before it, so a log
  that runs over New Year moves on to the next year while a clock set back
  a day or a month stays in the same year. A file whose name has no time
  stamp, or one named more than a day after it was last written (a name
  taken from a clock set ahead), is dated from its modification time
  instead: its last record takes the year nearest to that.
  Long-term records carry only the time of day. A record starts the next
  day when its time of day is more than an hour earlier than the record
  before it; an hour or less earlier (daylight saving time ending, a clock
  set back a little) stays on the same day. The last day is that of the
  moment in the file's name (LongTermDataLogYY_MM_DD_HH_MM_SS.DAT: the
  moment it was copied to the card), or of the modification time for the
  panel's own LongTermDataLog.dat, by the same rule, and the days before it
  are counted back from there.
  What stays ambiguous: logging stops whenever the dryer does not unload,
  so a break of a whole day or more cannot be seen, and a break of nearly a
  day that ends at a later time of day looks like no break at all: records
  before such a break come out too late by whole days. A clock set back by
  more than an hour looks like midnight (the records after it get the next
  day); a clock set back by more than half a year, or a short-term or graph
  file spanning more than half a year, gets the wrong year.
  The long-term metering roll speed is in RPM; a KV series dryer logs it
  in hundredths, so divide that column by 10 for one.

Checks:
  A file that is not of the chosen kind, or is not a regular file (a
  symbolic link, a FIFO, a device, a folder), is refused with a message and
  exit status 1, and nothing is written. Records that cannot be records (a
  time of day or date that does not exist, all bytes 0 as a crash can leave
  them) and history lines that are not history lines are left out, and a
  message counts them and says where the first one is. A file given on
  the command line none of whose records is good is refused as not of
  that kind; the panel's own files under --root are exported whatever they
  hold. A partial last record (the panel lost power while writing it) is
  left out, and a message counts it.
  --out is refused when it is one of the inputs (the same file, whatever
  its name) or lies where the panel keeps its stores (the root folder, or
  anywhere in a folder named "Hard Disk").

Text:
  Texts are written as UTF-8. A history text that is not valid UTF-8 is
  8-bit text in the panel's code page (Windows-1252), as the panel shows
  it: 0xB0 becomes the degree sign.
  In CSV, a text cell that begins with =, +, -, @, a tab or a CR (and is
  not a plain number) is written with a single quote before it, inside
  quotes, so that a spreadsheet shows it as text rather than running it
  as a formula: "'=HYPERLINK(...)". JSON keeps texts as they are.
  Node ids, warning ids and parameter ids are written as stored; a node or
  warning id above 255 has no code.

Output:
  Rows are written as they are read, a record at a time: the export needs
  little memory whatever the size of the log. With --out they go to a
  temporary file beside it that replaces it only when all is written.

Exit status: 0 written; 1 a file was missing, refused or unreadable; 2 bad
arguments.
)usage";
}

}
