#pragma once

#include <QString>
#include <QVariantHash>

class TMyDM;

// The variables every report gets: Filtro, NomeLicenca, NomeEmpresa, NomePrograma,
// Certificado and Copia (the caption of the first copy).
QVariantHash ReportDefaultVariables(TMyDM& dm);

// The caption of copy `copia` (1..; above 6 the sixth).
QString ReportCopyCaption(TMyDM& dm, int copia);

// The file of a report template named by its bare file name inside the reports
// folder; empty when the name is empty or is a path (has a folder, "..", a drive).
QString ReportTemplateFile(const QString& reportsDir, const QString& name);
