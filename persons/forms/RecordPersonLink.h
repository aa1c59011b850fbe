#pragma once

class TFrmBase;

// The side-bar item "Person" of a form that lists records of persons (notes, documents): when
// the form was opened by a person form and either no record is listed or that form shows the
// record's person, that person form comes to the front. Otherwise, for a record of a person
// (id above 0), a person form is opened by class name and shows that person.
void ShowRecordPerson(TFrmBase &form, int recordPersonId, bool noRecords);
