/*
 * Runs one export from start to finish. It lists the input files, either those the panel keeps
 * under a root or those named on the command line, and opens each as an InputFile. A file is
 * refused if its name says another kind or it cannot be opened. Each remaining input becomes a
 * Source of the asked kind, and its check runs before anything is written, so one run reports
 * every refusal. Only then does a TableWriter stream the rows, through the given stream or a
 * FileReplacement for --out. The left-out counts are told after all rows.
 */
#include "export/export_run.h"

#include "export/file_kind.h"
#include "export/input_file.h"
#include "export/output_guard.h"
#include "export/source.h"
#include "logging/long_term_log.h"
#include "logging/rolling_log.h"
#include "platform/clock.h"
#include "platform/durable_file.h"
#include "platform/panel_paths.h"
#include "warnings/change_journal_store.h"
#include "warnings/history_store.h"

#include <memory>
#include <vector>

namespace halcyr::exporter {

namespace fs = std::filesystem;

namespace {

// The files of this kind under a panel root, as the panel finds them.
std::vector<fs::path> files_under_root(Kind kind, const fs::path& root)
{
    platform::PanelPaths paths(root);
    std::vector<fs::path> files;
    auto if_there = [&](const char* panel_path) {
        std::error_code ec;
        const fs::path file = paths.resolve(panel_path);
        // symlink_status does not follow a link, so a link at the panel path is listed here and
        // then refused by InputFile::open; a path whose status cannot be read is not listed.
        if (fs::exists(fs::symlink_status(file, ec)))
            files.push_back(file);
    };
    switch (kind) {
    case Kind::History: if_there(warnings::HistoryStore::kPanelPath); break;
    case Kind::Journal: if_there(warnings::ChangeJournal::kPanelPath); break;
    case Kind::LongTerm: if_there(logging::LongTermLog::kPanelPath); break;
    case Kind::ShortTerm:
    case Kind::Graph: {
        platform::SystemClock clock;
        // Short-term and graph logs differ only in which rolling log is listed, and each of that
        // log's files becomes an input.
        for (const logging::LogFile& f : logging::RollingLog(paths, kind == Kind::Graph ? logging::kGraphLog : logging::kShortTermLog, clock).files())
            files.push_back(f.path);
        break;
    }
    }
    return files;
}

// found_by_name is true when the file came from the panel root rather than the command line; the
// journal source does not take it.
std::unique_ptr<Source> make_source(Kind kind, InputFile file, bool found_by_name)
{
    switch (kind) {
    case Kind::History: return history_source(std::move(file), found_by_name);
    case Kind::LongTerm: return long_term_source(std::move(file), found_by_name);
    case Kind::ShortTerm:
    case Kind::Graph: return sample_source(std::move(file), kind, found_by_name);
    case Kind::Journal: return journal_source(std::move(file));
    }
    return nullptr;
}

// 1 gives "", any other count "s", as in "3 bad lines".
const char* plural(std::uint64_t n) { return n == 1 ? "" : "s"; }

// The lines that say what was left out of each input, and the totals.
void tell_left_out(const std::vector<std::unique_ptr<Source>>& sources, std::ostream& messages)
{
    // Counts inputs with a partial last record, not bytes: two files each cut short give "2
    // partial records left out".
    std::uint64_t partial = 0;
    for (const std::unique_ptr<Source>& s : sources) {
        const LeftOut& l = s->left_out();
        const std::string file = s->file().path().string();
        if (l.bad_records > 0)
            messages << "halcyr-export: " << file << ": " << l.bad_records << " bad " << l.unit << plural(l.bad_records) << " left out (the first: "
                     << l.first_bad << ")\n";
        if (l.partial_bytes > 0)
            messages << file << ": a partial last record (" << l.partial_bytes << " of " << l.record_size << " bytes) was left out\n";
        if (l.unreadable_times > 0)
            messages << "halcyr-export: " << file << ": " << l.unreadable_times << " stored time" << plural(l.unreadable_times)
                     << " that cannot be read, exported empty\n";
        partial += l.partial_bytes > 0 ? 1 : 0;
    }
    if (partial > 0)
        messages << "halcyr-export: " << partial << " partial record" << plural(partial) << " left out\n";
}

// Adapts FileReplacement to the writer's OutputSink. It keeps a reference, so the FileReplacement
// must outlive it, which run_export's order of declarations gives.
class ReplacementSink final : public OutputSink {
public:
    explicit ReplacementSink(platform::FileReplacement& file)
        : m_file(file)
    {
    }
    bool write(std::string_view bytes) override { return m_file.write(bytes); }

private:
    platform::FileReplacement& m_file;
};

}

int run_export(const Options& options, std::ostream& out, std::ostream& messages)
{
    // An empty --root means the panel's default root; the root is also handed to refuse_output.
    const fs::path root = options.root.empty() ? platform::PanelPaths::default_root() : fs::path(options.root);
    const bool from_root = options.files.empty();
    std::vector<fs::path> paths;
    if (from_root) {
        paths = files_under_root(options.kind, root);
        // With absent_is_empty, a missing store passes with no inputs, and the export then writes
        // nothing but the table's header.
        if (paths.empty() && !options.absent_is_empty) {
            messages << "halcyr-export: no " << kind_title(options.kind) << " under " << root.string() << " (the panel keeps it at "
                     << where_on_panel(options.kind) << ")\n";
            return 1;
        }
    } else {
        paths.assign(options.files.begin(), options.files.end());
    }

    bool refused = false;
    std::vector<InputFile> inputs;
    for (const fs::path& file : paths) {
        std::string error;
        // A name of another kind refuses the file whatever it holds; a name that says no kind is
        // tried as the asked kind.
        if (std::optional<Kind> named = kind_by_name(file); named && *named != options.kind) {
            messages << "halcyr-export: " << file.string() << " is named as a " << kind_title(*named) << ", not a " << kind_title(options.kind)
                     << " (try: halcyr-export " << kind_name(*named) << ")\n";
            refused = true;
        } else if (std::optional<InputFile> in = InputFile::open(file, error)) {
            inputs.push_back(std::move(*in));
        } else {
            messages << "halcyr-export: " << file.string() << ": " << error << "\n";
            refused = true;
        }
    }
    if (!options.out.empty()) {
        // This runs while the inputs are still in this vector, before the loop below moves them
        // into sources.
        if (std::optional<std::string> why = refuse_output(options.out, inputs, root)) {
            messages << "halcyr-export: " << *why << "\n";
            refused = true;
        }
    }
    std::vector<std::unique_ptr<Source>> sources;
    // Every input is checked even after an earlier refusal, so one run reports all of them.
    for (InputFile& in : inputs) {
        sources.push_back(make_source(options.kind, std::move(in), from_root));
        std::string why;
        if (!sources.back()->check(why)) {
            messages << "halcyr-export: " << why << "\n";
            refused = true;
        }
    }
    if (refused) {
        messages << "halcyr-export: nothing written\n";
        return 1;
    }

    // The replacement is made only once no input or output has been refused.
    std::optional<platform::FileReplacement> replacement;
    std::optional<ReplacementSink> to_file;
    StreamSink to_stream(out);
    if (!options.out.empty()) {
        replacement.emplace(options.out);
        to_file.emplace(*replacement);
    }
    // With --out the rows go to the replacement; without it they go to out.
    OutputSink& sink = to_file ? static_cast<OutputSink&>(*to_file) : to_stream;
    TableWriter writer(sink, options.json ? TableFormat::JsonLines : TableFormat::Csv, columns_of(options.kind));
    for (const std::unique_ptr<Source>& source : sources) {
        std::string why;
        if (!source->write(writer, why)) {
            // A --out file is left as it was; standard output has what came before.
            messages << "halcyr-export: " << why << "\n";
            return 1;
        }
        // Flushing after each source stops the loop once the output fails; the final flush below
        // then sets the exit status.
        if (!writer.flush())
            break;
    }
    // The left-out counts are told even when the output failed, before that failure's message.
    tell_left_out(sources, messages);
    if (replacement) {
        // If buffered rows cannot be flushed, the replacement is not committed, and its error is
        // reported instead.
        const platform::FileResult written = writer.flush() ? replacement->commit() : platform::FileResult::failed(replacement->error());
        if (!written.ok) {
            messages << "halcyr-export: " << written.error << "\n";
            return 1;
        }
        return 0;
    }
    out.flush();
    // Both the writer and the stream's state are checked, so a failure earlier in the run is still
    // reported here.
    if (!writer.flush() || !out) {
        messages << "halcyr-export: cannot write the output\n";
        return 1;
    }
    return 0;
}

// Goes through run_export with no files, so the kind is looked up under root, and a missing store
// ends with status 0.
int export_panel_data(Kind kind, const fs::path& root, TableFormat format, std::ostream& out, std::ostream& messages)
{
    Options options;
    options.kind = kind;
    options.root = root.string();
    options.json = format == TableFormat::JsonLines;
    options.absent_is_empty = true;
    return run_export(options, out, messages);
}

}
