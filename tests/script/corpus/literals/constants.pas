//> VAT 23
//> 46
//> 2.5
// A const section names values usable in expressions.
const
  Rate = 23;
  Name = 'VAT';
  Half = 2.5;

WriteLn(Name, ' ', Rate);
WriteLn(Rate * 2);
WriteLn(Half);
