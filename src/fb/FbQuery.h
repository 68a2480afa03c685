#pragma once

#include "platform/DateTime.h"
#include "platform/Variant.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class FbDatabase;
class FbTransaction;
class FbQuery;
class FbStatement;

// The data type a parameter is bound with; Unknown binds the value untyped
// (NULL, or the value in the type the server described for that parameter).
enum class FbParamType { Unknown, Date, Integer, String };

class FbParam {
public:
    explicit FbParam(std::string name) : m_name(std::move(name)) {}
    const std::string& Name() const { return m_name; }
    FbParamType DataType() const { return m_type; }
    void SetDataType(FbParamType type) { m_type = type; }
    const Variant& Value() const { return m_value; }
    void SetValue(const Variant& value) { m_value = value; }
    void Clear() { m_value = Variant(); }

private:
    std::string m_name;
    FbParamType m_type = FbParamType::Unknown;
    Variant m_value;
};

// A view of one column of the query's current row. Readers convert between column types the
// way a dataset user expects; a NULL reads as 0, an empty text or the date-time 0.
class FbField {
public:
    FbField(const FbQuery& query, int index) : m_query(&query), m_index(index) {}

    const std::string& FieldName() const;
    int Index() const { return m_index; }
    bool IsNull() const;
    // Text of any column: raw bytes of CHAR/VARCHAR/BLOB SUB_TYPE TEXT (CHAR keeps its padding),
    // decimal text of numbers ("." separator), "dd.MM.yyyy" of a DATE, "dd.MM.yyyy hh:mm:ss" of
    // a TIMESTAMP (time dropped when 0).
    std::string AsString() const;
    // Integers and scale-0 numerics; a text holding a decimal integer; otherwise EConvertError.
    int32_t AsInteger() const;
    int64_t AsInt64() const;
    // Every numeric type: a NUMERIC gives the double nearest to its decimal value.
    double AsFloat() const;
    // DATE and TIMESTAMP as day numbers (see TDateTime).
    TDateTime AsDateTime() const;
    // Exact four-decimal fixed point (count of ten-thousandths): NUMERIC/DECIMAL of any scale
    // (rounded half to even past four places), integers, and FLOAT/DOUBLE rounded to four
    // decimals with ties to even.
    int64_t AsFixed4() const;
    // Null, Integer (integer columns of up to 32 bits), Double (other numbers and dates) or
    // String (texts).
    Variant AsVariant() const;

private:
    const FbQuery* m_query;
    int m_index;
};

// A SELECT (or any statement) with :NAME parameters over one database and transaction.
// Open executes the statement and fetches its whole result into a compact client-side cache;
// the cursor then moves over the cached rows.
class FbQuery {
public:
    FbQuery(FbDatabase& database, FbTransaction& transaction);
    ~FbQuery();
    FbQuery(const FbQuery&) = delete;
    FbQuery& operator=(const FbQuery&) = delete;

    // Closes the query and takes the new text; :NAME parameters are found outside string
    // literals, quoted identifiers and comments, and become positional ones.
    void SetSQL(const std::string& sql);
    const std::string& SQL() const;
    // Off: the text goes to the server as written, without looking for :NAME parameters
    // (for statements with PSQL bodies that use :variables).
    void SetParamCheck(bool check);

    int ParamCount() const;
    FbParam& Params(int index);
    // Raises EDatabaseError "Parameter 'NAME' not found". Names compare without letter case;
    // a name used twice in the text is one parameter bound at every place.
    FbParam& ParamByName(const std::string& name);

    void Open();     // prepare, bind, execute, fetch all rows
    void ExecSQL();  // prepare, bind, execute a statement without a result set
    void Close();
    bool Active() const;

    bool IsEmpty() const;
    int RecordCount() const;
    bool Eof() const;
    bool Bof() const;
    void First();
    void Next();
    void Prior();
    void Last();
    int RecNo() const;  // 1-based, 0 when empty
    // Bytes the fetched rows take in memory.
    size_t CachedBytes() const;

    using Bookmark = int;
    Bookmark GetBookmark() const;
    void GotoBookmark(Bookmark bookmark);
    void FreeBookmark(Bookmark bookmark);

    // Links to visual controls; nothing is linked here, so these only count.
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const;

    int FieldCount() const;
    FbField Fields(int index) const;
    // Raises EDatabaseError "Field 'NAME' not found". Names compare without letter case;
    // the first column of that name wins.
    FbField FieldByName(std::string_view name) const;
    std::optional<FbField> FindField(std::string_view name) const;

    // Access for FbField (implementation detail).
    struct Impl;
    const Impl& GetImpl() const { return *m_impl; }

private:
    void ParseParams();
    void PrepareAndBind(FbStatement& statement, const std::function<void(FbStatement&)>& run);

    std::unique_ptr<Impl> m_impl;
};
