/*
 * Declares two stored classes and a schema that joins them, so that a store can be opened with
 * tables for both. Each class lists its columns as constexpr fields in `Field`, builds one shared
 * description from them in `modelClass()`, and reads and writes its values through `value` and
 * `setValue`, keyed by those fields. `testSchema` takes the two descriptions by address, which
 * works because they are function statics and outlive the call.
 */
#pragma once

#include "Platform/ModelStore.h"

#include <cstdint>
#include <optional>
#include <string>

// Model classes of the model-store tests, the crash writer and the benchmark.

// Every kind of field, two of them unique.
class TestEntry final : public ModelObject {
public:
    // The first number is the field's place in the list passed to `ModelClass::make`, counted from
    // 0: `note` is 3 and comes fourth. A new field must extend both in step, because `make`
    // refuses a list that is out of order.
    struct Field {
        static constexpr ModelField<std::string> key{0, "key", ModelAttribute::unique};
        static constexpr ModelField<std::int64_t> position{1, "position", ModelAttribute::unique};
        static constexpr ModelField<std::string> name{2, "name"};
        static constexpr ModelField<std::optional<std::string>> note{3, "note"};
        static constexpr ModelField<std::optional<std::int64_t>> rank{4, "rank"};
        static constexpr ModelField<bool> flag{5, "flag"};
        static constexpr ModelField<std::optional<bool>> optionalFlag{6, "optionalFlag"};
        static constexpr ModelField<double> ratio{7, "ratio"};
        static constexpr ModelField<std::optional<Instant>> moment{8, "moment"};
        static constexpr ModelField<Uuid> identifier{9, "identifier"};
        static constexpr ModelField<std::optional<Uuid>> optionalIdentifier{10, "optionalIdentifier"};
        static constexpr ModelField<QByteArray> data{11, "data"};
    };

    static const ModelClass& modelClass() {
        static const ModelClass description =
            ModelClass::make<TestEntry>("TestEntry", Field::key, Field::position, Field::name, Field::note, Field::rank,
                                        Field::flag, Field::optionalFlag, Field::ratio, Field::moment,
                                        Field::identifier, Field::optionalIdentifier, Field::data);
        return description;
    }

    TestEntry(std::string key, std::int64_t position, std::string name = {}) : ModelObject(modelClass()) {
        setValue(Field::key, std::move(key));
        setValue(Field::position, position);
        setValue(Field::name, std::move(name));
    }

    std::string key() const { return value(Field::key); }
    void setKey(std::string key) { setValue(Field::key, std::move(key)); }
    std::int64_t position() const { return value(Field::position); }
    void setPosition(std::int64_t position) { setValue(Field::position, position); }
    std::string name() const { return value(Field::name); }
    void setName(std::string name) { setValue(Field::name, std::move(name)); }

private:
    friend class ModelClass;
    // Private, so that outside the class only `ModelClass` can make an entry without the key and
    // position that the public constructor asks for.
    TestEntry() : ModelObject(modelClass()) {}
};

// A key and a text, as a metadata table keeps them.
class TestSetting final : public ModelObject {
public:
    struct Field {
        // Just the key is unique; two settings may hold the same text.
        static constexpr ModelField<std::string> key{0, "key", ModelAttribute::unique};
        static constexpr ModelField<std::string> value{1, "value"};
    };

    static const ModelClass& modelClass() {
        static const ModelClass description = ModelClass::make<TestSetting>("TestSetting", Field::key, Field::value);
        return description;
    }

    TestSetting(std::string key, std::string text) : ModelObject(modelClass()) {
        setValue(Field::key, std::move(key));
        setValue(Field::value, std::move(text));
    }

    std::string key() const { return value(Field::key); }
    std::string text() const { return value(Field::value); }
    void setText(std::string text) { setValue(Field::value, std::move(text)); }

private:
    friend class ModelClass;
    TestSetting() : ModelObject(modelClass()) {}
};

// A test passes a higher version to write a store that the default 1.0.0 must then refuse as
// newer; the classes stay the same.
inline ModelSchema testSchema(ModelSchemaVersion version = {1, 0, 0}) {
    return ModelSchema(version, {&TestEntry::modelClass(), &TestSetting::modelClass()});
}
