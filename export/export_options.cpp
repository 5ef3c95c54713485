#include "export/export_options.h"

#include "platform/command_line.h"

namespace halcyr::exporter {

const char* kind_name(Kind kind)
{
    switch (kind) {
    case Kind::History: return "history";
    case Kind::LongTerm: return "long-term";
    case Kind::ShortTerm: return "short-term";
    case Kind::Graph: return "graph";
    case Kind::Journal: return "journal";
    }
    return "?";
}

OptionsResult parse_options(std::span<const std::string_view> args)
{
    Options o;
    auto fail = [](std::string why) { return OptionsResult { std::nullopt, std::move(why) }; };
    std::optional<Kind> kind;
    bool root_given = false;

    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view arg = args[i];
        const platform::OptionWord word = platform::split_option_word(arg);
        const std::string_view name = word.name;
        auto value = [&](std::string& into) -> bool {
            std::optional<std::string_view> v = platform::option_value(word, args, i);
            if (!v || v->empty())
                return false;
            into = std::string(*v);
            return true;
        };

        if (name == "--help" || name == "-h") {
            o.help = true;
        } else if (name == "--json") {
            o.json = true;
        } else if (name == "--root") {
            if (!value(o.root))
                return fail("--root needs a folder");
            root_given = true;
        } else if (name == "--out") {
            if (!value(o.out))
                return fail("--out needs a file name");
        } else if (arg.starts_with("-") && arg != "-") {
            return fail("unknown option " + std::string(arg));
        } else if (!kind) {
            if (arg == "history")
                kind = Kind::History;
            else if (arg == "long-term")
                kind = Kind::LongTerm;
            else if (arg == "short-term")
                kind = Kind::ShortTerm;
            else if (arg == "graph")
                kind = Kind::Graph;
            else if (arg == "journal")
                kind = Kind::Journal;
            else
                return fail("unknown data \"" + std::string(arg) + "\": say history, long-term, short-term, graph or journal");
        } else {
            o.files.emplace_back(arg);
        }
    }
    if (o.help)
        return { o, {} };
    if (!kind)
        return fail("say which data to export: history, long-term, short-term, graph or journal");
    if (root_given && !o.files.empty())
        return fail("give either --root or files, not both");
    o.kind = *kind;
    return { o, {} };
}

std::string usage_text()
{
    return R"(Usage: halcyr-export history|long-term|short-term|graph|journal [--root DIR | FILE...] [--json] [--out FILE]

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
  History and journal rows carry their date and time.
  Short-term and graph records carry month, day and time of day but no
  year. The year is the one in the file's name (the moment the file was
  started), plus one for records dated before that moment (the log ran
  over New Year). A file whose name has no time stamp takes the year of
  its modification time instead, minus one for records dated after it.
  Long-term records carry only the time of day. Dates are counted back
  from the end of the file: the last record belongs to the day in the
  file's name (LongTermDataLogYY_MM_DD_HH_MM_SS.DAT: the moment it was
  copied to the card), or of its modification time for the panel's own
  LongTermDataLog.dat, or to the day before when its time of day is later
  than that moment's; going back, each record whose time of day is later
  than the next one's starts the day before. Logging stops whenever the
  dryer does not unload: a break of a whole day or more cannot be seen,
  so the dates of records before such a break come out too late by the
  length of the break.
  The long-term metering roll speed is in RPM; a KV series dryer logs it
  in hundredths, so divide that column by 10 for one.

Checks:
  A file that is not of the chosen kind is refused with a message and
  exit status 1, and nothing is written. A partial last record (the
  panel lost power while writing it) is left out, and a message counts it.

Exit status: 0 written; 1 a file was missing, refused or unreadable; 2 bad
arguments.
)";
}

}
