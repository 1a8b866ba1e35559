#pragma once
// Text fields as the display runtime keeps them: their first text, and the fields bound
// to variables (DefineEditText's variable name, or the one a script gives), which show
// that variable's value and set it when a script changes their text.
namespace lumadex::swf {

class Runtime;
class Instance;
struct EditTextDef;

// Sets a new text field's text from its definition.
void InitTextField(Runtime& rt, Instance& field);
// Brings every bound field under `clip` up to date with its variable; a variable not yet
// set takes the field's own text.
void BindTextFields(Runtime& rt, Instance& clip);
// A script changed the field's text: its variable, if it has one, takes the new text.
void TextFieldChanged(Runtime& rt, Instance& field);
// The definition every text field a script makes shares (its state is its model's).
const EditTextDef& ScriptTextFieldDef();

}  // namespace lumadex::swf
