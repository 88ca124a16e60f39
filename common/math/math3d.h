#pragma once
// Vectors, quaternions and 4x4 matrices with the Direct3D conventions: row vectors (p' = p x M),
// translation in the fourth row, matrices stored row by row, left-handed spaces. Every formula is
// the D3DX one, in 32-bit floats.

namespace tessivo {

// A 3-vector.
struct Vec3 {
    float x = 0, y = 0, z = 0;
};

// A 4-vector.
struct Vec4 {
    float x = 0, y = 0, z = 0, w = 0;
};

// A rotation quaternion (x, y, z vector part, w scalar part).
struct Quat {
    float x = 0, y = 0, z = 0, w = 1;
};

// A 4x4 matrix, m[row][column]; default-constructed as identity.
struct Mat4 {
    float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
};

// Vector helpers.
Vec3 add(Vec3 a, Vec3 b);
Vec3 subtract(Vec3 a, Vec3 b);
Vec3 scale(Vec3 v, float s);
float dot(Vec3 a, Vec3 b);
Vec3 cross(Vec3 a, Vec3 b);
float length(Vec3 v);
// Unit vector along v; the zero vector stays zero.
Vec3 normalize(Vec3 v);
// Linear interpolation a + s (b - a).
Vec3 lerp(Vec3 a, Vec3 b, float s);

// The identity matrix.
Mat4 matrixIdentity();
// a x b (first a, then b, for row vectors).
Mat4 matrixMultiply(const Mat4& a, const Mat4& b);
// The transpose.
Mat4 matrixTranspose(const Mat4& a);
// The inverse; returns false (and identity in out) when the matrix is singular.
bool matrixInverse(const Mat4& a, Mat4& out, float* determinant = nullptr);
// Translation by (x, y, z).
Mat4 matrixTranslation(float x, float y, float z);
// Scaling by (x, y, z).
Mat4 matrixScaling(float x, float y, float z);
// Rotation by angle radians about the X, Y or Z axis (left-handed: clockwise looking down the axis
// towards the origin).
Mat4 matrixRotationX(float angle);
Mat4 matrixRotationY(float angle);
Mat4 matrixRotationZ(float angle);
// Rotation of a unit quaternion.
Mat4 matrixRotationQuaternion(Quat q);
// Scale, then rotate, then translate (the D3DX transformation without centres).
Mat4 matrixScaleRotateTranslate(Vec3 scaling, Quat rotation, Vec3 translation);
// Splits an affine matrix into scaling, rotation and translation; false when a scale is zero.
bool matrixDecompose(const Mat4& a, Vec3& scaling, Quat& rotation, Vec3& translation);
// Left-handed look-at view matrix.
Mat4 matrixLookAtLH(Vec3 eye, Vec3 at, Vec3 up);
// Left-handed perspective by view-volume width and height at the near plane.
Mat4 matrixPerspectiveLH(float width, float height, float zNear, float zFar);
// Left-handed perspective by vertical field of view (radians) and aspect (width / height).
Mat4 matrixPerspectiveFovLH(float fovY, float aspect, float zNear, float zFar);

// (x, y, z, 1) x M.
Vec4 transform(Vec3 v, const Mat4& m);
// (x, y, z, 1) x M divided by w.
Vec3 transformCoord(Vec3 v, const Mat4& m);
// (x, y, z, 0) x M: directions and normals.
Vec3 transformNormal(Vec3 v, const Mat4& m);

// Quaternion helpers.
Quat quatNormalize(Quat q);
Quat quatMultiply(Quat a, Quat b);
// Spherical interpolation along the shorter arc, as D3DXQuaternionSlerp.
Quat quatSlerp(Quat a, Quat b, float t);
// The quaternion of a pure rotation matrix.
Quat quatFromRotationMatrix(const Mat4& m);

} // namespace tessivo
