#pragma once

#include <QVariantMap>

#include <functional>

// The logged-in employee as the layers below the shell see it. The shell keeps the employee's
// row in its global store; the application wires that store in here at start-up, so that the
// subsystems that stamp records with the employee need not reach up into the shell.
class SignedInEmployee
{
public:
    using Source = std::function<QVariantMap()>;

    static void setSource(Source source);
    // The employee's row; empty when nobody is logged in or nothing is wired.
    static QVariantMap row();
    // employee_id, employee_code and employee_title ("name surname") for a stored record.
    static QVariantMap recordFields();
};
