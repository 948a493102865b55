//> checking
//! run stock is empty
// An uncaught raise stops the run with its message.
WriteLn('checking');
raise Exception.Create('stock is empty');
WriteLn('not reached');
