#pragma once
// Text fields as the display runtime keeps them: their first text, and the fields bound
// to variables (DefineEditText's variable name), which show that variable's value.
namespace lumadex::swf {

class Runtime;
class Instance;

// Sets a new text field's text from its definition.
void InitTextField(Runtime& rt, Instance& field);
// Brings every bound field under `clip` up to date with its variable; a variable not yet
// set takes the field's own text.
void BindTextFields(Runtime& rt, Instance& clip);
// After the user edited a bound field: its variable takes the field's text.
void StoreFieldVariable(Runtime& rt, Instance& field);

}  // namespace lumadex::swf
