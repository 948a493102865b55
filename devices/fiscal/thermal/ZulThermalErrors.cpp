// The Thermal-family error messages as data: the printers' own texts, kept exactly as the
// devices word them (odd spacing and spelling included), and the lookup that turns a code into
// the text a user sees.
#include "devices/fiscal/thermal/ZulThermalErrors.h"

#include "devices/fiscal/front/ZulErrorTable.h"

namespace {


// Every family mode, sorted by code. The devices' text of code 11 has a no-break space
// (\u00A0) after "w".
constexpr TZulErrorEntry ThermalErrors[] = {
    {1, u"Nie zainicjowany zegar RTC"},
    {2, u"Błąd bajtu kontrolnego"},
    {3, u"Zła ilość parametrów"},
    {4, u"Błąd danych"},
    {5, u"Błąd wykonania (zapisu) do zegara RTC lub błąd odczytu zegara RTC"},
    {6, u"Błąd odczytu totalizerów, błąd operacji z pamięcią fiskalną"},
    {7, u"Data wcześniejsza od daty ostatniego zapisu w pamięci fiskalnej (wykonanie raportu dobowego lub programowanie stawek PTU niemożliwe !)"},
    {8, u"Błąd operacji – niezerowe totalizery !"},
    {9, u"Błąd operacji I/O (np. nie usunięta zwora serwisowa)/Błąd operacji I/O (nie przesłana baza towarowa z aplikacji)"},
    {11, u"Zła ilość wartości PTU, błąd liczby lub próba zdefiniowania takich samych stawek, jakie są w\u00A0pamięci fiskalnej drukarki"},
    {12, u"Próba przesłania nagłówka z numerem NIP/Błędny nagłówek, zbyt długi lub pusty (zawiera np. same spacje)./Błędny format NIP (przy fiskalizacji)./Brak nagłówka przy programowaniu stawek PTU"},
    {13, u"Próba fiskalizacji  urządzenia w trybie fiskalnym"},
    {14, u"Błędny format NIP przy próbie fiskalizacji"},
    {16, u"Błędna nazwa (pusta lub za długa)"},
    {17, u"Błędne oznaczenie ilości (puste lub za długie)"},
    {18, u"Błędne oznaczenie stawki PTU (lub brak),  próba sprzedaży w stawce nieaktywnej lub próba sprzedaży towaru zablokowanego. Prawdopdobnie produkt był już wcześniej drukowany w innej stawce PTU."},
    {19, u"Błąd wartości CENA (syntaktyka, zakres, brak lub zakończenie transakcji z rabatem/ narzutem przekraczającym sprzedaż minimalną/ maksymalną)"},
    {20, u"Błąd wartości BRUTTO lub RABAT (syntaktyka, zakres lub brak)/Błąd niespełnienia warunku  ilość x cena  = brutto/Przy rabacie kwotowym uwzględnienie  rabatu nie może  prowadzić do ujemnego wyniku, niespełnienie powyższego daje błąd #20"},
    {21, u"Sekwencja odebrana przez drukarkę przy wyłączonym trybie transakcji,"},
    {22, u"Błąd operacji STORNO (np. próba  wykonania jej w trybie ‘blokowym’ OFF-LINE, lub w wyniku wykonania tej operacji suma w danej grupie podatkowej wychodzi ujemna) lub błąd operacji z rabatem np. wartość towaru po uwzględnieniu rabatu wychodzi ujemna. Występuje również przy storno opakowania"},
    {23, u"Błędna liczba rekordów (linii) paragonu"},
    {24, u"Przepełnienie bufora drukarki"},
    {25, u"Błędny kod terminala/ kasjera (zła długość lub format) lub błędna treść dodatkowych linii"},
    {26, u"Błąd kwoty WPŁATA (syntaktyka; jeżeli różnica WPŁATA-TOTAL <0 to napisy ‘gotówka’, ‘reszta’ nie będą drukowane !), ‘PRZYJĘCIE’  przesłana w LBTRXEND nie jest zgodna z sumą wartości otrzymanych w sekwencjach LBDSPDEP"},
    {27, u"Błędna suma całkowita TOTAL lub błędna kwota RABAT"},
    {28, u"Przepełnienie totalizera (max. 100.000.000,00  dla jednej grupy podatkowej)"},
    {29, u"Żądanie zakończenia (pozytywnego !) trybu transakcji, w momencie kiedy nie został on jeszcze włączony"},
    {30, u"Błąd kwoty WPŁATA (syntaktyka)"},
    {31, u"Nadmiar dodawania (przekroczenie zakresu gotówki w kasie)"},
    {32, u"Wartość po odjęciu staje się ujemna (przyjmuje się wówczas stan zerowy kasy !)"},
    {33, u"Błąd napisu <zmiana> lub <kasjer> lub <numer> lub <kaucja> (np. za długi lub zawierający błędne znaki)"},
    {34, u"Błąd jednej z kwot lub pozostałych napisów"},
    {35, u"Zerowy stan totalizerów"},
    {36, u"Już istnieje zapis o tej dacie"},
    {37, u"Operacja przerwana z klawiatury (przed rozpoczęciem drukowania)"},
    {38, u"Błąd nazwy"},
    {39, u"Błąd oznaczenia PTU"},
    {40, u"Brak nagłówka w pamięci RAM/2. Ten błąd pojawia się także w przypadku wystąpienia błędu blokującego tryb fiskalny"},
    {41, u"Błąd napisu <numer_kasy> (za długi lub zawierający błędne znaki)"},
    {42, u"Błąd napisu <numer_kasjera>"},
    {43, u"Błąd napisu <numer_par>"},
    {44, u"Błąd napisu <kontrahent>"},
    {45, u"Błąd napisu <terminal>"},
    {46, u"Błąd napisu <nazwa_karty>"},
    {47, u"Błąd napisu <numer_karty>"},
    {48, u"Błąd napisu <data_m>"},
    {49, u"Błąd napisu <data_r>"},
    {50, u"Błąd napisu <kod_autoryz>"},
    {51, u"Błąd wartości <kwota>"},
    {82, u"Przekroczna liczba programowania kodów autoryzacyjnych przez RS/2. Niedozwolony rozkaz w sekwencji $z"},
    {83, u"Zła wartość kaucji przesłanej w $z"},
    {90, u"Operacja tylko z kaucjami – nie można wysłać towarów"},
    {91, u"Była wysłana forma płatności – nie można wysłać towarów"},
    {92, u"Przepełnienie bazy towarowej"},
    {93, u"Błąd anulowania formy płatności"},
    {94, u"Przekroczenie maksymalnej kwoty sprzedaży"},
    {95, u"Próba ponownego rozpoczęcia transakcji (drukarka w trybie transakcji)"},
    {96, u"Przekroczony limit czasu na wydruk paragonu (20 minut)"},
    {97, u"Blokada sprzedaży z powodu słabego akumulatora"},
    {98, u"Blokada sprzedaży z powodu założonej zwory serwisowej"},
    {254, u"Rozkaz nie został rozpoznany"},
    {300, u"Błąd mechaniczny sterownika"},
    {301, u"Brak papieru lub rozładowany akumulator"},
    {1000, u"Błąd inicjalizacji"},
    {1001, u"Uszkodzenie pamięci RAM"},
    {1002, u"Paragon jest już rozpoczęty"},
    {1003, u"Brak identyfikatora stawki PTU"},
    {1004, u"Nieprawidłowy rabat"},
    {1005, u"Nieprawidłowe dane"},
    {1006, u"Drukarka nie jest w trybie fiskalnym"},
    {1007, u"Nie zaprogramowane stawki PTU"},
    {1008, u"Pamięć fiskalna pełna"},
    {1009, u"Nieprawidłowa suma kontrolna pamięci RAM"},
    {1010, u"Nieprawidłowa suma kontrolna bazy danych"},
    {1011, u"Nieprawidłowa suma kontrolna nagłówka"},
    {1012, u"Nieprawidłowa suma kontrolna nazwy kasjera"},
    {1013, u"Nieprawidłowa suma kontrolna numeru kasy"},
    {1014, u"Nie powiodło się uaktualnienie danych"},
    {1015, u"Nie zaprogramowany numer unikatowy"},
    {1016, u"Brak pamięci fiskalnej"},
    {1017, u"Brak mechanizmu drukującego"},
    {1018, u"Brak wyświetlacza"},
    {1019, u"Pamięć fiskalna została wymieniona"},
    {1020, u"Identyczne stawki PTU są już zaprogramowane"},
    {1021, u"Urządzenie jest w trybie tylko do odczytu"},
    {1022, u"Nierozpoznany rozkaz"},
    {1023, u"Nierozpoznany rozkaz"},
    {1024, u"Nieprawidłowy zakres raportu"},
    {1025, u"Brak danych raportu w podanym zakresie"},
    {1026, u"Przepełnienie bufora transmisji"},
    {1027, u"Niezakończony tryb fiskalny"},
    {1028, u"Uszkodzenie pamięci fiskalnej"},
    {1029, u"Przekroczony limit ograniczeń pamięci fiskalnej"},
    {1030, u"Uszkodzona mapa pamięci fiskalnej"},
    {1031, u"Rozkaz wysłany w niewłaściwym trybie"},
    {1032, u"Nieprawidłowy wskaźnik ramki"},
    {1033, u"*Pamięć fiskalna jest zajęta"},
    {1034, u"*Drukarka fiskalna jest zajęta"},
    {1037, u"Brak papieru"},
    {1038, u"Błąd zapisu kopii elektronicznej"},
    {1039, u"Błąd instalacji karty pamięci"},
    {1040, u"Karta pamięci została zamknięta"},
    {1041, u"Błąd weryfikacji kopii elektronicznej"},
    {1042, u"Pamięć podręczna pełna"},
    {1043, u"Nie zapisano kopii elektronicznej"},
    {1044, u"Błąd wydruku kopii elektronicznej"},
    {1045, u"Brak karty"},
    {1046, u"Brak danych"},
    {1047, u"Brak gotowości karty"},
    {1048, u"Błąd zamknięcia karty"},
    {1049, u"Błąd otwarcia karty"},
    {1050, u"Błąd pliku id.txt"},
    {1051, u"Błąd pliku no.txt"},
    {1052, u"Błąd odtwarzania bazy plików"},
    {1053, u"Błąd hasła karty pamięci"},
    {1054, u"Brak dostępu"},
    {1055, u"Błąd pamięci podręcznej"},
    {1056, u"Błąd pamięci podręcznej"},
    {1057, u"Błąd bazy kart kopii elektronicznej"},
    {1058, u"Błąd bazy plików kopii elektronicznej"},
    {9999, u"Błąd fatalny"},
};

// The Emar printers' further codes, sorted by code; in the other modes these take the default text.
constexpr TZulErrorEntry EmarErrors[] = {
    {135, u"Błędny format daty. Należy skorygować datę."},
    {153, u"Skasowano bazę towarową. Należy wykonać raport dobowy."},
    {154, u"Błąd totalizerów. Należy wykonać raport dobowy."},
    {155, u"Raport dobowy nie został wykonany. Należy wykonać raport dobowy."},
    {156, u"Nastąpiło przepełnienie totalizera. Należy wykonać raport dobowy."},
    {255, u"Rozkaz nierozpoznany."},
};

static_assert(ZulSortedByCode(ThermalErrors) && ZulSortedByCode(EmarErrors), "lookup needs unique sorted codes");

} // namespace

QString TZulThermalErrors::DefaultMessage()
{
    return QString::fromUtf16(ZulUnknownErrorText);
}

QString TZulThermalErrors::Message(int32_t lCode, bool lEmar)
{
    const char16_t *text = nullptr;
    if (lEmar)
        text = ZulFindErrorText(EmarErrors, lCode);
    if (!text)
        text = ZulFindErrorText(ThermalErrors, lCode);
    return text ? QString::fromUtf16(text) : DefaultMessage();
}

QString TZulThermalErrors::errorText(int32_t lCode, bool lEmar)
{
    return Message(lCode, lEmar) + QLatin1String(" Kod:") + QString::number(lCode);
}
