// TQamStatementShape: one INSERT, UPDATE, DELETE or simple SELECT with its quoted texts and
// whole numbers taken out as "?" parameters, so that statements that differ only in these
// values share one prepared statement. A bound text or integer is the same value of the same
// storage class as the literal, and like the literal it has no type affinity of its own, so
// SQLite stores and compares it alike: the rows written and found do not change. Numbers with
// a fraction or an exponent, blob literals and everything else stay in the text as they are.
#pragma once

#include <QByteArray>

#include <cstdint>
#include <vector>

struct TQamShapeValue
{
    bool IsText = false;
    QByteArray Text;    // a text's UTF-8 bytes, its doubled quotes made single
    int64_t Number = 0; // a whole number
};

class TQamStatementShape
{
public:
    // Takes the values out of lSql (UTF-8). False, and nothing to use, for a statement of any
    // other kind, one that names parameters itself, one whose numbers may be column positions
    // (ORDER BY, GROUP BY), whose values come back as column names (RETURNING), or that
    // matches a pattern (LIKE, GLOB, MATCH, REGEXP), which SQLite plans on its text. Of a
    // SELECT only the values of its own WHERE are taken, up to its LIMIT; a SELECT without
    // such a WHERE, with a sub-select or with a compound (UNION ...) is refused.
    [[nodiscard]] bool Lift(const QByteArray &lSql);
    // The same for a statement with named parameters of its own (":name"), which stay in the
    // text; the values taken out become ":zulshape1", ":zulshape2", ... in their order.
    [[nodiscard]] bool LiftBesideNames(const QByteArray &lSql);

    const QByteArray &Text() const { return fText; }
    const std::vector<TQamShapeValue> &Values() const { return fValues; }
    // Whether the values taken out have names (LiftBesideNames).
    bool Named() const { return fNamed; }

    // Room for ValueParameter's text and its closing zero.
    static constexpr size_t kParameterRoom = 32;
    // Writes the parameter (":zulshape1", ...) of the value at lIndex (from 0) taken out by
    // LiftBesideNames into lOut, closed by a zero byte; answers its length.
    static int ValueParameter(size_t lIndex, char (&lOut)[kParameterRoom]);

private:
    bool LiftAny(const QByteArray &lSql);
    class Scan;

    bool fNamed = false;
    QByteArray fText;
    std::vector<TQamShapeValue> fValues;
};
