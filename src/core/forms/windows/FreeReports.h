#pragma once

#include <QHash>
#include <QString>
#include <QVariantHash>
#include <functional>

class QWidget;
class TMyDM;
namespace kv {
class DataSet;
}

// "Relatórios Livres": previews the template of that bare name in the reports folder
// with the default variables, its own queries run on the open company read-only.
// A name that is a path, a missing or broken template: a message and no preview.
// Data sets the caller gives (by the template's names) and variables go in beside them.
bool PreviewFreeReport(TMyDM& dm, const QString& file, QWidget* parent = nullptr,
                       const QHash<QString, kv::DataSet*>& dataSets = {}, const QVariantHash& variables = {});

// The same with `list` as the template's list: bound under the name each master band
// reads (one the template's own queries do not give), and under the names of `listName`
// (several separated by ";") when the list has names its templates may read anywhere.
bool PreviewListReport(TMyDM& dm, const QString& file, kv::DataSet* list, const QVariantHash& variables = {},
                       QWidget* parent = nullptr, const QString& listName = {});

// A template over `list` printed on the system's printer (or previewed); true when it
// was printed (or shown). What runs it can be replaced (tests see what would print).
using ListReportRunner =
    std::function<bool(const QString& file, kv::DataSet* list, const QVariantHash& variables, bool preview)>;
ListReportRunner SetListReportRunner(ListReportRunner runner);
bool RunListReport(TMyDM& dm, const QString& file, kv::DataSet* list, const QVariantHash& variables,
                   bool preview, QWidget* parent = nullptr);

// Puts the opener of the main window's free-report list into the command registry.
void RegisterFreeReports();
