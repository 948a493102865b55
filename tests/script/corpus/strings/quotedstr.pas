//> 'abc'
//> 'it''s'
//> ''
// QuotedStr encloses in single quotes and doubles the quotes inside.
WriteLn(QuotedStr('abc'));
WriteLn(QuotedStr('it''s'));
WriteLn(QuotedStr(''));
