#pragma once

#include <QLabel>

// The caption bar above a part of a form that says what the part shows (" Einstellungen für
// Gruppe Person", " Risikoklassen"): bold text on a sunken panel as wide as the part.
class CCaptionPanel : public QLabel
{
public:
    explicit CCaptionPanel(const QString &text, QWidget *parent = nullptr);
};
