// A window's figures on one sheet of paper: each group box of the window becomes a box on the
// page with its captions and values (read from the group's form rows as the window shows them),
// side by side under a heading (title, optional line, printing date). Text, not a picture: a PDF
// of it can be searched and copied.
#pragma once

#include "framework/GridPrint.h"

#include <QList>
#include <QPair>

class QPrinter;
class QWidget;

struct FormSection {
    QString title;
    QList<QPair<QString, QString>> rows; // caption, value
};

// The group boxes of the surface, in the order they stand, with their form rows.
QList<FormSection> formSections(const QWidget* surface);

bool printForm(QPrinter* printer, const QList<FormSection>& sections, const PrintHeading& heading);
bool printFormToPdf(const QWidget* surface, const PrintHeading& heading, const QString& path, QString* error);
void previewFormPrint(const QWidget* surface, const PrintHeading& heading, QWidget* parent);
// The same sheet from sections a window lays out itself, for figures it shows in a grid.
bool printFormToPdf(const QList<FormSection>& sections, const PrintHeading& heading, const QString& path,
                    QString* error);
void previewFormPrint(const QList<FormSection>& sections, const PrintHeading& heading, QWidget* parent);
